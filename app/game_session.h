#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "app/attempt_meter.h"
#include "app/command_line.h"
#include "content/bot_player.h"
#include "content/game_setup.h"
#include "content/local_leaderboard.h"
#include "content/tap_script.h"
#include "engine/audio/audio_output.h"
#include "engine/core/object_ref.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics_world.h"
#include "engine/platform/preferences.h"
#include "tools/scripted_player.h"

namespace brimtol {

class IngameManager;

// One run of the game, whatever shows it: loads the level table and the saved data,
// registers the scenes and owns the runtime. Around each frame it applies the
// scripted or built-in player's pointer, writes the trace and checks the end conditions; the
// headless and the windowed games differ only in what steps the frames.
//
// It also runs the hold control: in toggle mode a tap starts the ball's drive and the next
// stops it, and the drive is let go whenever no attempt is in play (an attempt ended, another
// scene), so taps on the screens never leave one waiting. Built-in players always hold.
class GameSession {
  public:
    // Throws LevelTableError for a bad level table, SettingsError for bad deployment
    // settings and StartError for an unknown scene, a trace file that cannot be written or
    // a data folder that cannot be used, before any saved data is touched.
    explicit GameSession(const CommandLine& options);
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    engine::Runtime& runtime() { return runtime_; }
    std::uint64_t seed() const { return seed_; }
    // A run shown in a window: without --frames it runs until the window closes (a
    // headless run stops after 600 frames, 36000 with --until-end); the window's
    // input drives the pointer unless --hold, --tap or --bot script it.
    void SetWindowed(bool windowed) { windowed_ = windowed; }
    // Drawing, called by the render hook before the audio update.
    void SetDrawFrame(std::function<void()> draw) { drawFrame_ = std::move(draw); }
    // Where the sound goes; a silent stand-in (which still moves the sources on) until
    // a device's output is given.
    void SetAudioOutput(std::unique_ptr<engine::AudioOutput> output) { audio_ = std::move(output); }

    // Loads the first scene.
    void Begin();
    // Before a frame of `dt` seconds: the pointer from --hold, --tap or the player. With
    // none of them, the pointer is left to the platform's input.
    void BeforeFrame(double dt);
    // After a frame: the trace line. Returns Running().
    bool AfterFrame();
    // Neither the frame cap nor, with --until-end, the end of the attempt reached.
    bool Running() const;
    // The attempt in play has ended (completed or failed); a new attempt's scene
    // starts a new one.
    bool Ended() const;
    // One JSON object: level, result, frames, rings, saved level, seed, and of the attempt
    // its seconds played, deadly share and measured turn speed.
    nlohmann::ordered_json Summary() const;

  private:
    void WriteTraceLine();
    long FrameCap() const;
    bool PlayerWantsHold(float dt);

    const CommandLine& options_;
    std::uint64_t seed_;
    std::shared_ptr<GameSetup> setup_;
    std::unique_ptr<engine::Preferences> preferences_;
    std::unique_ptr<LocalLeaderboard> localLeaderboard_;
    engine::Runtime runtime_;
    engine::PhysicsWorld physics_;
    BotPlayer bot_;
    std::optional<ScriptedPlayer> scripted_;
    AttemptMeter meter_;
    TapScript taps_;
    std::ofstream trace_;
    std::function<void()> drawFrame_;
    std::unique_ptr<engine::AudioOutput> audio_;
    bool windowed_ = false;
    // The manager of the attempt that reached Ingame_Playing: a scene fresh from a
    // load reads Ingame_GameOver until its manager starts.
    engine::Ref<IngameManager> attempt_;
};

}  // namespace brimtol
