#include "gameplay/replay_recorder.h"

#include "engine/core/game_context.h"
#include "engine/core/runtime.h"
#include "engine/core/single_instance.h"
#include "gameplay/ingame_manager.h"
#include "replay/replay_codec.h"
#include "replay/rules_version.h"

namespace brimtol {

namespace {

// What outlives the game scene: the event and the last attempt's replay.
struct Recordings {
    engine::Event<const Replay&> attemptRecorded;
    std::shared_ptr<const Replay> lastAttempt;
};

Recordings& Shared() {
    return engine::GameContext::Current().State<Recordings>();
}

}  // namespace

ReplayRecorder* ReplayRecorder::Instance() {
    return engine::SingleInstance<ReplayRecorder>::Get();
}

engine::Event<const Replay&>& ReplayRecorder::AttemptRecorded() {
    return Shared().attemptRecorded;
}

std::shared_ptr<const Replay> ReplayRecorder::LastAttempt() {
    return Shared().lastAttempt;
}

void ReplayRecorder::Awake() {
    engine::SingleInstance<ReplayRecorder>::Replace(this);
    // Made now, so the frame an attempt ends in makes nothing.
    Shared();
    const engine::Runtime& runtime = engine::Runtime::Current();
    sceneFrame_ = runtime.FrameCount();
    sceneTime_ = runtime.GameTime();
}

void ReplayRecorder::OnDestroy() {
    engine::SingleInstance<ReplayRecorder>::Clear(this);
}

void ReplayRecorder::OnEnable() {
    subscription_ = IngameManager::GameStateChanged().Add(
        [this](IngameState state) { OnGameStateChanged(state); });
}

void ReplayRecorder::OnDisable() {
    IngameManager::GameStateChanged().Remove(subscription_);
}

void ReplayRecorder::BeginAttempt(int level, std::uint64_t randomState, int savedLevel,
                                  bool testingLevel) {
    attempt_ = std::make_shared<Replay>();
    Replay& replay = *attempt_;
    replay.rulesVersion = kGameRulesVersion;
    replay.levelTableId = levelTableId;
    replay.level = level;
    replay.randomState = randomState;
    replay.frameStep = frameStep;
    replay.sessionSeed = sessionSeed;
    replay.startFrame = sceneFrame_;
    replay.startTime = sceneTime_;
    replay.savedLevel = savedLevel;
    replay.testingLevel = testingLevel;
    replay.reducedMotion = reducedMotion;
    // More holds than a player makes in a level, even tapping fast.
    replay.holds.reserve(1024);
    openSince_.reset();
}

std::optional<Replay> ReplayRecorder::AttemptSoFar() const {
    if (!attempt_ || attempt_->frames == 0) {
        return std::nullopt;
    }
    Replay replay = *attempt_;
    if (openSince_) {
        replay.holds.push_back({*openSince_, replay.frames});
    }
    return replay;
}

void ReplayRecorder::Update() {
    if (!attempt_) {
        return;
    }
    if (attempt_->frames >= ReplayCodec::kMaxFrames) {
        // Longer than any replay may be: this attempt goes unrecorded.
        attempt_.reset();
        return;
    }
    Note(engine::HoldControl::Read());
    ++attempt_->frames;
}

// What the ball makes of a frame's reading is all a hold records: a release ends the hold under
// way, a press begins one, and a press let go within the frame is a hold of that frame alone.
void ReplayRecorder::Note(engine::HoldControl::View view) {
    const std::int64_t frame = attempt_->frames;
    // A release, or a hold with no press, on the first frame: held since before the attempt.
    if (frame == 0 && (view.up || (view.held && !view.down))) {
        Open(-1);
    }
    if (view.up && openSince_) {
        Close(frame);
    }
    if (view.down || (view.held && !openSince_)) {
        if (openSince_) {
            Close(frame);
        }
        Open(frame);
    }
    if (view.down && !view.held) {
        Close(frame);
    }
}

void ReplayRecorder::Open(std::int64_t frame) {
    openSince_ = frame;
}

void ReplayRecorder::Close(std::int64_t frame) {
    attempt_->holds.push_back({*openSince_, frame});
    openSince_.reset();
}

void ReplayRecorder::OnGameStateChanged(IngameState state) {
    if (!attempt_) {
        return;
    }
    if (state == IngameState::Ingame_CompletedLevel) {
        Finish(Replay::Result::Completed);
    } else if (state == IngameState::Ingame_GameOver) {
        Finish(Replay::Result::Failed);
    }
}

void ReplayRecorder::Finish(Replay::Result result) {
    if (attempt_->frames == 0) {
        attempt_.reset();
        return;
    }
    if (openSince_) {
        Close(attempt_->frames);
    }
    attempt_->result = result;
    std::shared_ptr<const Replay> finished = std::move(attempt_);
    Shared().lastAttempt = finished;
    AttemptRecorded().Raise(*finished);
}

}  // namespace brimtol
