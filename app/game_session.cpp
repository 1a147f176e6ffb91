/*
 * Runs one game from its options to its summary. The constructor checks the inputs and connects
 * the platform, Begin loads the first scene, and then each frame passes through BeforeFrame, which
 * sets the pointer, and AfterFrame, which records what happened and tells whether to go on. Ended
 * and the attempt meter both follow the manager last seen playing, so screens and freshly loaded
 * scenes do not count as attempts.
 */
#include "app/game_session.h"

#include <chrono>

#include "app/start_error.h"
#include "content/game_scenes.h"
#include "content/level_table.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/scene_manager.h"
#include "engine/input/hold_control.h"
#include "engine/input/input.h"
#include "engine/platform/preferences.h"
#include "engine/platform/url_opener.h"
#include "gameplay/camera_controller.h"
#include "gameplay/center_pillar_controller.h"
#include "gameplay/ingame_manager.h"
#include "gameplay/player_controller.h"
#include "records/preference_key.h"
#include "tools/view_name.h"

namespace brimtol {

namespace {

// Fills the setup that the scenes and the session share. The motion mode has three sources in
// order: --motion, the name in the settings, and Full when that name is not a known mode.
std::shared_ptr<GameSetup> LoadSetup(const CommandLine& options, SessionPlatform& platform) {
    auto setup = std::make_shared<GameSetup>();
    setup->levels = options.levelsPath.empty() ? LevelTable::LoadEmbedded()
                                               : LevelTable::LoadFile(options.levelsPath);
    setup->testingLevel = options.level;
    setup->settings = platform.LoadSettings();
    // The command line wins over the settings.
    setup->motion =
        options.motion.value_or(MotionModeNamed(setup->settings.motion).value_or(MotionMode::Full));
    return setup;
}

TapScript ScriptedTaps(const CommandLine& options) {
    TapScript script;
    std::string error;
    for (const std::string& tap : options.taps) {
        // Dereferenced without a check because ParseCommandLine has refused every tap that does
        // not parse. Options built in another way have to keep to that.
        script.Add(*TapScript::Parse(tap, error));
    }
    return script;
}

// Without --seed the clock's tick count is used, so runs differ; Summary reports the seed, and
// passing it back with --seed repeats the choice.
std::uint64_t ChooseSeed(const CommandLine& options) {
    if (options.seed) {
        return *options.seed;
    }
    return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

std::optional<ScriptedPlayer> ChooseScripted(const CommandLine& options, std::uint64_t seed) {
    switch (options.player) {
        case CommandLine::Player::Careful:
            return ScriptedPlayer(ScriptedPlayer::Style::Careful, seed);
        case CommandLine::Player::Eager:
            return ScriptedPlayer(ScriptedPlayer::Style::Eager, seed);
        // Covers the bot as well as no player at all. An empty result is what sends
        // PlayerWantsHold to bot_.
        default:
            return std::nullopt;
    }
}

// The command line wins over the settings; a built-in player holds like a finger.
engine::HoldMode ChooseHoldMode(const CommandLine& options, const DeploymentSettings& settings) {
    // Conflict refuses a toggle from the command line next to a player, but the settings may still
    // ask for one, and a player's long hold would then count as a single tap.
    if (options.player != CommandLine::Player::None) {
        return engine::HoldMode::Hold;
    }
    return options.holdMode.value_or(
        engine::HoldControl::ModeNamed(settings.holdMode).value_or(engine::HoldMode::Hold));
}

bool IsEndState(IngameState state) {
    return state == IngameState::Ingame_CompletedLevel || state == IngameState::Ingame_GameOver;
}

}  // namespace

GameSession::GameSession(const CommandLine& options, SessionPlatform& platform)
    : options_(options),
      seed_(ChooseSeed(options)),
      setup_(LoadSetup(options, platform)),
      scripted_(ChooseScripted(options, seed_)),
      taps_(ScriptedTaps(options)) {
    if (!options.tracePath.empty()) {
        // Opening the file empties an existing one, even if a later check ends the start.
        trace_.open(options.tracePath);
        if (!trace_) {
            throw StartError("cannot write the trace file " + options.tracePath);
        }
    }
    // Registration has to come before HasScene, which could not find the scene otherwise.
    RegisterGameScenes(runtime(), setup_);
    if (!runtime().HasScene(options.scene)) {
        throw StartError("--scene: no scene named \"" + options.scene + "\"");
    }
    // Saved data is touched only once every other input has been found usable.
    platform.Connect(context_, setup_->settings, options);
    // Seeded before Begin loads the first scene, so that random draws made while it loads follow
    // the seed too.
    engine::Random::InitState(seed_);
    engine::UrlOpener::SetCommand(setup_->settings.urlOpenerCommand);
    engine::HoldControl::SetMode(ChooseHoldMode(options, setup_->settings));
}

GameSession::~GameSession() = default;

void GameSession::Begin() {
    runtime().LoadSceneNow(options_.scene);
}

void GameSession::BeforeFrame(double dt) {
    // The number of the frame about to run, the same one its trace line will carry and the one
    // --hold and --tap refer to.
    const std::int64_t next = runtime().FrameCount() + 1;
    if (options_.player != CommandLine::Player::None) {
        // Every player taps through the screens as the bot does; in play it holds and releases.
        if (const std::optional<glm::vec2> tap = bot_.WantsTap()) {
            taps_.Add({*tap, next});
        }
        // On a frame with a tap due the player is not asked at all, so its hold neither overrides
        // the tap nor moves on by dt.
        if (!taps_.Due(next)) {
            engine::Input::SetHeld(PlayerWantsHold(static_cast<float>(dt)));
        }
    } else if (!options_.holdRanges.empty() || (!windowed_ && options_.taps.empty())) {
        // A headless run without --hold or --tap also comes here and is told "not held" on every
        // frame, as HoldsAt finds no range. A window without --hold skips this, since SetHeld
        // would override the real pointer.
        engine::Input::SetHeld(options_.HoldsAt(static_cast<long>(next)));
    }
    taps_.BeforeFrame(next);
}

bool GameSession::PlayerWantsHold(float dt) {
    if (!scripted_) {
        return bot_.WantsHold(dt);
    }
    // The pattern moves on only while the ball is in play; the screens between take none of it.
    const PlayerController* ball = PlayerController::Instance();
    // The order matters: && asks the scripted player only when the ball is living, which is what
    // stops its pattern in between.
    return ball != nullptr && ball->PlayerState() == PlayerState::Player_Living &&
           scripted_->WantsHold(dt);
}

bool GameSession::AfterFrame() {
    // Written before the drive is released and before the meter runs, so the line shows the state
    // the frame itself left.
    if (trace_.is_open()) {
        WriteTraceLine();
    }
    IngameManager* manager = IngameManager::Instance();
    const bool playing =
        manager != nullptr && manager->IngameState() == IngameState::Ingame_Playing;
    if (playing) {
        // Remembered only while playing; Ended later compares the current manager with this one.
        attempt_ = manager;
    } else {
        engine::HoldControl::Release();
    }
    meter_.AfterFrame(manager, runtime().DeltaTime());
    return Running();
}

bool GameSession::Running() const {
    const long cap = FrameCap();
    // A negative cap means none. With --frames 0 the run is over at once, as the count is already
    // at the cap.
    if (cap >= 0 && runtime().FrameCount() >= cap) {
        return false;
    }
    return !(options_.untilEnd && Ended());
}

bool GameSession::Ended() const {
    const IngameManager* manager = IngameManager::Instance();
    // The comparison keeps a new scene's manager from ending the run on an end state before it has
    // played.
    return manager != nullptr && attempt_.Get() == manager && IsEndState(manager->IngameState());
}

long GameSession::FrameCap() const {
    // --frames wins in a window and over --until-end alike.
    if (options_.frames) {
        return *options_.frames;
    }
    if (windowed_) {
        return -1;
    }
    // --until-end gets a generous cap so a stuck game still ends.
    return options_.untilEnd ? 36000 : 600;
}

void GameSession::WriteTraceLine() {
    const PlayerController* ball = PlayerController::Instance();
    const IngameManager* manager = IngameManager::Instance();
    const CameraController* camera = CameraController::Instance();
    // Each line has the same keys in the same order, with 0, false or empty text where there is no
    // ball, manager or camera, so a reader need not handle missing fields.
    nlohmann::ordered_json line;
    line["frame"] = runtime().FrameCount();
    line["time"] = runtime().GameTime();
    line["ballY"] = ball != nullptr ? ball->transform().Position().y : 0.0f;
    line["velocity"] = ball != nullptr ? ball->CurrentJumpVelocity() : 0.0f;
    line["playerState"] = ball != nullptr ? PlayerStateName(ball->PlayerState()) : "";
    line["gameState"] = manager != nullptr ? IngameStateName(manager->IngameState()) : "";
    line["meter"] = ball != nullptr ? ball->CurrentTimeCount() : 0.0f;
    line["immortal"] = ball != nullptr && ball->IsImmortal();
    line["ringsBroken"] = manager != nullptr ? manager->CurrentBrokenStack() : 0;
    line["cameraY"] = camera != nullptr ? camera->transform().Position().y : 0.0f;
    line["scene"] = runtime().ActiveSceneName();
    line["view"] = ViewName();
    line["pillarYaw"] = manager != nullptr && manager->centerPillarControl != nullptr
                            ? manager->centerPillarControl->transform().EulerAngles().y
                            : 0.0f;
    trace_ << line.dump() << '\n';
}

nlohmann::ordered_json GameSession::Summary() const {
    const IngameManager* manager = IngameManager::Instance();
    const char* result = "running";
    // Ended() is true only with a manager present, so the pointer is used unchecked inside.
    // Without an ended attempt the result stays "running", even on a menu screen.
    if (Ended()) {
        result =
            manager->IngameState() == IngameState::Ingame_CompletedLevel ? "completed" : "failed";
    }
    nlohmann::ordered_json summary;
    summary["level"] = manager != nullptr ? manager->CurrentLevel() : 0;
    summary["result"] = result;
    summary["frames"] = runtime().FrameCount();
    summary["ringsBroken"] = manager != nullptr ? manager->CurrentBrokenStack() : 0;
    summary["totalRings"] = manager != nullptr ? manager->TotalStack() : 0;
    summary["savedLevel"] = context_.preferences().GetInt(PreferenceKey::SAVED_LEVEL_PPK, 0);
    summary["seed"] = seed_;
    // The meter keeps the last attempt's figures until another starts playing, while the level and
    // rings above come from the manager present now.
    summary["seconds"] = meter_.Seconds();
    summary["deadlyShare"] = meter_.DeadlyShare();
    summary["turnSpeed"] = meter_.TurnSpeed();
    return summary;
}

}  // namespace brimtol
