/*
 * Runs one game or replay from a command line: it gathers and checks the inputs, feeds the pointer
 * each frame, decides when to stop and reports the outcome. After construction, Begin loads the
 * first scene; BeforeFrame then sets the input for the coming frame and AfterFrame reads what that
 * frame did, its result saying whether to go on. Finish writes a recording that is still due and
 * gives the exit status. A loaded replay changes the seed, the setup, the saved data, the scene
 * and the frame limit. The manager last seen playing, kept in attempt_, ties the end of a run to
 * its attempt.
 */
#include "app/game_session.h"

#include <chrono>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

#include "app/start_error.h"
#include "content/game_scenes.h"
#include "content/level_table.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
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
#include "gameplay/replay_playback.h"
#include "gameplay/replay_recorder.h"
#include "records/preference_key.h"
#include "replay/replay_codec.h"
#include "screens/watch_view_controller.h"
#include "tools/view_name.h"

namespace brimtol {

namespace {

std::shared_ptr<const Replay> LoadReplay(const CommandLine& options) {
    if (options.replayPath.empty()) {
        return nullptr;
    }
    std::ifstream stream(options.replayPath, std::ios::binary);
    // Opening a directory for reading can succeed on some systems and fail only at the read, so it
    // is ruled out by name.
    if (!stream || std::filesystem::is_directory(options.replayPath)) {
        throw StartError("cannot read the replay file " + options.replayPath);
    }
    // One byte more than any replay may have, so a longer file is refused as too large.
    std::string bytes(ReplayCodec::kMaxTextBytes + 1, '\0');
    stream.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file shorter than the buffer ends the read early and sets the stream's fail bit, which is
    // expected; gcount tells how much really arrived.
    bytes.resize(static_cast<std::size_t>(stream.gcount()));
    std::string error;
    std::optional<Replay> replay = ReplayCodec::Decode(bytes, error);
    if (!replay) {
        throw StartError(options.replayPath + ": " + error);
    }
    return std::make_shared<const Replay>(std::move(*replay));
}

std::shared_ptr<GameSetup> LoadSetup(const CommandLine& options, SessionPlatform& platform,
                                     const Replay* replay, std::uint64_t seed) {
    auto setup = std::make_shared<GameSetup>();
    if (options.levelsPath.empty()) {
        setup->levels = LevelTable::LoadEmbedded();
        setup->levelTableId = LevelTable::EmbeddedIdentity();
    } else {
        // Read once, so the identity is taken from the very text that is parsed, even if the file
        // changes meanwhile.
        const std::string table = LevelTable::ReadFile(options.levelsPath);
        setup->levels = LevelTable::Parse(table, options.levelsPath);
        setup->levelTableId = LevelTable::Identity(table);
    }
    setup->seed = seed;
    // The runtime takes no longer step than its clamp, so neither does a replay.
    setup->frameStep = replay != nullptr ? replay->frameStep
                                         : std::min(options.dt, engine::Runtime::kMaxDeltaTime);
    setup->testingLevel = options.level;
    setup->settings = platform.LoadSettings();
    // The command line wins over the settings; a replay's effects are those it was played with.
    setup->motion =
        options.motion.value_or(MotionModeNamed(setup->settings.motion).value_or(MotionMode::Full));
    if (replay != nullptr) {
        setup->motion = replay->reducedMotion ? MotionMode::Reduced : MotionMode::Full;
    }
    return setup;
}

// The text form, with a newline, into a file of its own first, so a reader never finds half a
// replay.
bool WriteReplay(const std::string& path, const Replay& replay) {
    // Beside the target, so the rename stays within one file system and replaces an older replay
    // in one step. A failed write leaves the older one as it was.
    const std::string partial = path + ".partial";
    {
        std::ofstream stream(partial, std::ios::binary | std::ios::trunc);
        stream << ReplayCodec::EncodeText(replay) << '\n';
        // Pushes the buffered text out so that a full disk shows here, before the rename. The
        // block then closes the file.
        if (!stream.flush()) {
            return false;
        }
    }
    std::error_code code;
    std::filesystem::rename(partial, path, code);
    return !code;
}

TapScript ScriptedTaps(const CommandLine& options) {
    TapScript script;
    std::string error;
    for (const std::string& tap : options.taps) {
        // Dereferenced without a test because ParseCommandLine refuses a tap that does not parse;
        // options filled in by other means must keep to that.
        script.Add(*TapScript::Parse(tap, error));
    }
    return script;
}

std::uint64_t ChooseSeed(const CommandLine& options, const Replay* replay) {
    if (replay != nullptr) {
        return replay->sessionSeed;
    }
    if (options.seed) {
        return *options.seed;
    }
    return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

// The bot and no player at all give nullopt; PlayerWantsHold then leaves the hold to the bot.
std::optional<ScriptedPlayer> ChooseScripted(const CommandLine& options, std::uint64_t seed) {
    switch (options.player) {
        case CommandLine::Player::Careful:
            return ScriptedPlayer(ScriptedPlayer::Style::Careful, seed);
        case CommandLine::Player::Eager:
            return ScriptedPlayer(ScriptedPlayer::Style::Eager, seed);
        default:
            return std::nullopt;
    }
}

// The command line wins over the settings; a built-in player holds like a finger.
engine::HoldMode ChooseHoldMode(const CommandLine& options, const DeploymentSettings& settings) {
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

// A replay handed in wins over the one named in the options. Members are initialised in their
// declared order, so replay_ must be declared before seed_, and seed_ before setup_ and scripted_,
// which read it. A failed check throws StartError, and then the destructor does not run, so the
// listener is added after the checks.
GameSession::GameSession(const CommandLine& options, SessionPlatform& platform,
                         std::shared_ptr<const Replay> replay)
    : options_(options),
      replay_(replay != nullptr ? std::move(replay) : LoadReplay(options)),
      seed_(ChooseSeed(options, replay_.get())),
      setup_(LoadSetup(options, platform, replay_.get(), seed_)),
      scripted_(ChooseScripted(options, seed_)),
      taps_(ScriptedTaps(options)) {
    std::string unplayable;
    if (replay_ && !ReplayCodec::Playable(*replay_, setup_->levelTableId, unplayable)) {
        throw StartError((options.replayPath.empty() ? "the replay" : options.replayPath) + ": " +
                         unplayable);
    }
    if (!options.tracePath.empty()) {
        trace_.open(options.tracePath);
        if (!trace_) {
            throw StartError("cannot write the trace file " + options.tracePath);
        }
    }
    if (!options.recordPath.empty()) {
        // Tries out the folder by making the partial file, which leaves a replay already at the
        // path untouched. Without this, a bad path would show only after the attempt was played.
        if (!std::ofstream(options.recordPath + ".partial")) {
            throw StartError("cannot write the replay file " + options.recordPath);
        }
        std::filesystem::remove(options.recordPath + ".partial");
    }
    RegisterGameScenes(runtime(), setup_);
    if (!runtime().HasScene(options.scene)) {
        throw StartError("--scene: no scene named \"" + options.scene + "\"");
    }
    // Saved data is touched only once every other input has been found usable. A replay's run
    // touches none: it keeps a store of its own in memory, holding the level saved then.
    if (replay_) {
        context_.preferences().SetInt(PreferenceKey::SAVED_LEVEL_PPK, replay_->savedLevel);
    } else {
        platform.Connect(context_, setup_->settings, options);
    }
    if (!options.recordPath.empty()) {
        // Each attempt that ends overwrites the file, so the last one stays. recorded_ is set even
        // when the write failed, which keeps Finish from writing an unfinished attempt in its
        // place; the failure is kept in recordError_.
        recording_ = ReplayRecorder::AttemptRecorded().Add([this](const Replay& replay) {
            Record(replay);
            recorded_ = true;
        });
    }
    // The random state, the URL command and the hold mode are set through static calls, not kept
    // in the session, so a session built later takes them over.
    engine::Random::InitState(seed_);
    engine::UrlOpener::SetCommand(setup_->settings.urlOpenerCommand);
    engine::HoldControl::SetMode(ChooseHoldMode(options, setup_->settings));
}

GameSession::~GameSession() {
    // The listener holds this session's address; left in place, it would be called on a destroyed
    // object when another attempt is recorded.
    ReplayRecorder::AttemptRecorded().Remove(recording_);
}

void GameSession::Begin() {
    if (!replay_) {
        runtime().LoadSceneNow(options_.scene);
        return;
    }
    // In a window the replay is watched; headless it runs again as it ran, on its run's clock.
    const ReplayPlayback::Mode mode =
        windowed_ ? ReplayPlayback::Mode::Watch : ReplayPlayback::Mode::Rerun;
    if (mode == ReplayPlayback::Mode::Rerun) {
        // Set before the scene loads, so the rerun counts frames from where the recorded run did;
        // FrameCap relies on the same count.
        runtime().StartClockAt(replay_->startFrame, replay_->startTime);
    }
    ReplayPlayback::Queue(replay_, mode,
                          WatchViewController::Caption("Recorded run", replay_->level));
    runtime().LoadSceneNow("Ingame");
}

// Runs inside the recorder's notification, so a failure is stored for Finish to report instead of
// being thrown through it.
void GameSession::Record(const Replay& replay) {
    if (!WriteReplay(options_.recordPath, replay)) {
        recordError_ = "cannot write the replay file " + options_.recordPath;
    }
}

int GameSession::Finish() {
    if (options_.recordPath.empty()) {
        return 0;
    }
    // An attempt still in play is written only if none has ended. Having neither counts as a
    // failure, status 2, because the file asked for would not exist.
    if (!recorded_) {
        const ReplayRecorder* recorder = ReplayRecorder::Instance();
        const std::optional<Replay> inPlay =
            recorder != nullptr ? recorder->AttemptSoFar() : std::nullopt;
        if (!inPlay) {
            engine::Log::Error("--record: no attempt was played, so nothing was written to " +
                               options_.recordPath);
            return 2;
        }
        Record(*inPlay);
    }
    if (!recordError_.empty()) {
        engine::Log::Error(recordError_);
        return 2;
    }
    return 0;
}

void GameSession::BeforeFrame(double dt) {
    // The frame about to run, counted from 1 as in --hold and --tap: before the first frame of a
    // fresh run FrameCount is 0 and next is 1.
    const std::int64_t next = runtime().FrameCount() + 1;
    if (options_.player != CommandLine::Player::None) {
        // Every player taps through the screens as the bot does; in play it holds and releases.
        if (const std::optional<glm::vec2> tap = bot_.WantsTap()) {
            taps_.Add({*tap, next});
        }
        // A tap just added for this frame counts as due, so the player's hold does not overwrite
        // it.
        if (!taps_.Due(next)) {
            engine::Input::SetHeld(PlayerWantsHold(static_cast<float>(dt)));
        }
    } else if (!options_.holdRanges.empty() || (!windowed_ && options_.taps.empty())) {
        // Reached with --hold ranges, or headless without taps, where the missing ranges mean not
        // held. In a window without ranges the real pointer is left alone, and headless with taps
        // alone the script has the input.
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
    return ball != nullptr && ball->PlayerState() == PlayerState::Player_Living &&
           scripted_->WantsHold(dt);
}

bool GameSession::AfterFrame() {
    if (trace_.is_open()) {
        WriteTraceLine();
    }
    IngameManager* manager = IngameManager::Instance();
    const bool playing =
        manager != nullptr && manager->IngameState() == IngameState::Ingame_Playing;
    if (playing) {
        // Kept after play stops, so Ended can tell that the manager now in an end state is the one
        // that was playing. watching_ is set here and not in Begin, or Running would stop a replay
        // before its manager first appears.
        attempt_ = manager;
        watching_ = replay_ != nullptr;
    } else {
        // Repeated on each frame outside play, so a hold does not carry over into the next
        // attempt.
        engine::HoldControl::Release();
    }
    meter_.AfterFrame(manager, runtime().DeltaTime());
    return Running();
}

bool GameSession::Running() const {
    // A replay watched in a window is all the run there is: it ends when the watch is left.
    if (watching_ && IngameManager::Instance() == nullptr) {
        return false;
    }
    // A negative cap means no limit. The test comes after the frame has run, so a cap of 600 lets
    // frame 600 run and then stops.
    const long cap = FrameCap();
    if (cap >= 0 && runtime().FrameCount() >= cap) {
        return false;
    }
    return !(options_.untilEnd && Ended());
}

bool GameSession::Ended() const {
    const IngameManager* manager = IngameManager::Instance();
    // An end state alone is not enough: a manager that was never seen playing does not end the
    // run.
    return manager != nullptr && attempt_.Get() == manager && IsEndState(manager->IngameState());
}

long GameSession::FrameCap() const {
    // A replay run ends where the attempt it plays ended.
    if (replay_ && !windowed_) {
        // An absolute frame number, as the clock was started at startFrame: a start of 120 and 450
        // frames end at 570. --frames can bring the end forward, to 300 say, but not put it off.
        const long end = static_cast<long>(replay_->startFrame + replay_->frames);
        return options_.frames ? std::min(*options_.frames, end) : end;
    }
    if (options_.frames) {
        return *options_.frames;
    }
    // Without --frames a window runs until it is closed or the game ends it. Headless runs get 600
    // frames, or 36000 with --until-end: 10 seconds and 10 minutes of game time at the default
    // step.
    if (windowed_) {
        return -1;
    }
    // --until-end gets a generous cap so a stuck game still ends.
    return options_.untilEnd ? 36000 : 600;
}

// Writes one JSON object per line. Where the ball, the manager or the camera does not exist,
// zeros, false or empty texts stand in, so each line has the same keys in the same order.
void GameSession::WriteTraceLine() {
    const PlayerController* ball = PlayerController::Instance();
    const IngameManager* manager = IngameManager::Instance();
    const CameraController* camera = CameraController::Instance();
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
    // Ended() is true only with a manager present, so it is dereferenced without a test. A run cut
    // off by its frame cap stays "running".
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
    // In a replay's run this reads the store in memory, not the player's saved data.
    summary["savedLevel"] = context_.preferences().GetInt(PreferenceKey::SAVED_LEVEL_PPK, 0);
    summary["seed"] = seed_;
    summary["seconds"] = meter_.Seconds();
    summary["deadlyShare"] = meter_.DeadlyShare();
    summary["turnSpeed"] = meter_.TurnSpeed();
    return summary;
}

}  // namespace brimtol
