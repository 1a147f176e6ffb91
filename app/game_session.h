#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "app/attempt_meter.h"
#include "app/command_line.h"
#include "app/session_platform.h"
#include "content/game_setup.h"
#include "engine/core/event.h"
#include "engine/core/game_context.h"
#include "engine/core/object_ref.h"
#include "engine/core/runtime.h"
#include "engine/platform/platform.h"
#include "replay/replay.h"
#include "tools/bot_player.h"
#include "tools/scripted_player.h"
#include "tools/tap_script.h"

namespace brimtol {

class IngameManager;

// One run of the game, whatever shows it: loads the level table, the settings and the saved
// data (the last two from the platform), registers the scenes and owns the game's context. Before
// each frame it delivers the scripted or bot pointer (as the frame's platform input); after it, it
// writes the trace and checks the end conditions. The headless and the windowed games differ only
// in the platform the frames run on.
//
// In toggle mode a tap starts the ball's drive and the next stops it (the frame's hold control,
// after the UI pointer); the session lets go of the drive whenever no attempt is in play (an
// attempt ended, another scene), so taps on the screens never leave one waiting. Built-in
// players always hold.
class GameSession {
  public:
    // Throws LevelTableError for a bad level table, SettingsError for bad deployment
    // settings and StartError for an unknown scene, a trace file that cannot be written, a data
    // folder that cannot be used or a replay that cannot be played, before any saved data is
    // touched. `replay`, when given, is played in place of the file --replay names.
    GameSession(const CommandLine& options, SessionPlatform& platform,
                std::shared_ptr<const Replay> replay = nullptr);
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    engine::GameContext& context() { return context_; }
    engine::Runtime& runtime() { return context_.runtime(); }
    const engine::Runtime& runtime() const { return context_.runtime(); }
    std::uint64_t seed() const { return seed_; }
    // A run shown in a window: without --frames it runs until the window closes (a
    // headless run stops after 600 frames, 36000 with --until-end), or with --replay until the
    // watched replay's scene is left; the window's input drives the pointer unless --hold,
    // --tap or --bot script it.
    void SetWindowed(bool windowed) { windowed_ = windowed; }
    // What the frames deliver before they start: the pointer from --hold, --tap or the bot.
    // With none of them, the pointer is left to the platform's own input.
    engine::PlatformInput& input() { return input_; }

    // Loads the first scene.
    void Begin();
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
    // After the last frame: with --record, writes the replay of the last attempt that ended, or
    // else of the one in play. Returns the exit status: 2 (said in one line) when there was no
    // attempt to write or the file could not be written, else 0.
    int Finish();
    // Game seconds per frame: --dt, or the replay's.
    double FrameStep() const { return setup_->frameStep; }
    // Full or calmer effects, from --motion or the settings.
    MotionMode motion() const { return setup_->motion; }

  private:
    struct ScriptedInput final : engine::PlatformInput {
        explicit ScriptedInput(GameSession& session) : session(session) {}
        void Deliver(double dt) override { session.BeforeFrame(dt); }
        GameSession& session;
    };

    void BeforeFrame(double dt);
    void WriteTraceLine();
    long FrameCap() const;
    bool PlayerWantsHold(float dt);

    void Record(const Replay& replay);

    const CommandLine& options_;
    // --replay: the attempt this run plays.
    std::shared_ptr<const Replay> replay_;
    std::uint64_t seed_;
    std::shared_ptr<GameSetup> setup_;
    engine::GameContext context_;
    ScriptedInput input_{*this};
    BotPlayer bot_;
    std::optional<ScriptedPlayer> scripted_;
    AttemptMeter meter_;
    TapScript taps_;
    std::ofstream trace_;
    bool windowed_ = false;
    // The manager of the attempt that reached Ingame_Playing: a scene fresh from a
    // load reads Ingame_GameOver until its manager starts.
    engine::Ref<IngameManager> attempt_;
    // --replay: its attempt has come into play.
    bool watching_ = false;
    // --record: whether an ended attempt's replay is written already.
    bool recorded_ = false;
    std::string recordError_;
    engine::Event<const Replay&>::Token recording_ = 0;
};

}  // namespace brimtol
