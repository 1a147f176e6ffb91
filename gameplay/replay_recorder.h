#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/input/hold_control.h"
#include "gameplay/ingame_state.h"
#include "replay/replay.h"

namespace brimtol {

// Records the attempt in play as a replay. The in-game manager begins it as it builds a level;
// from then on, every frame and before the ball reads the hold control, the recorder notes what
// the control reads, until the attempt is completed or failed. Attempts the game plays from a
// replay are not recorded.
class ReplayRecorder : public engine::Component {
  public:
    // What the run says of itself, set by the scene setup.
    std::uint64_t levelTableId = 0;
    std::uint64_t sessionSeed = 0;
    double frameStep = Replay::kPlayStep;
    bool reducedMotion = false;

    static ReplayRecorder* Instance();
    // Raised once for every attempt that ended, with its replay, as it ends.
    static engine::Event<const Replay&>& AttemptRecorded();
    // The last attempt that ended in this game; null before the first.
    static std::shared_ptr<const Replay> LastAttempt();

    // The in-game manager builds `level` with the game's generator at `randomState`.
    void BeginAttempt(int level, std::uint64_t randomState, int savedLevel, bool testingLevel);
    // The attempt in play as far as it went (its result Running); nothing when none is.
    std::optional<Replay> AttemptSoFar() const;

    // Before the ball, which reads the control in its own Update.
    int ExecutionOrder() const override { return -200; }
    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    void Note(engine::HoldControl::View view);
    void Open(std::int64_t frame);
    void Close(std::int64_t frame);
    void OnGameStateChanged(IngameState state);
    void Finish(Replay::Result result);

    // The clock as it stood when the scene was built, the moment before the attempt's first
    // frame.
    std::int64_t sceneFrame_ = 0;
    double sceneTime_ = 0.0;
    // Made as the level is built, so the frames of play allocate nothing for it.
    std::shared_ptr<Replay> attempt_;
    // The hold under way, when one is.
    std::optional<std::int64_t> openSince_;
    engine::Event<IngameState>::Token subscription_ = 0;
};

}  // namespace brimtol
