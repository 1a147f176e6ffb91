#pragma once

#include "engine/core/component.h"

namespace brimtol {

// The in-game HUD: level progress and the immortal meter with its run-down.
class PlayingViewController : public engine::Component {
  public:
    void OnShow();
    // The fraction of the level's rings broken so far (0..1).
    void UpdateLevelProgress(float levelProgress);
    // The ball's meter, every frame; a report that reaches the threshold starts the
    // HUD's own run-down, during which reports are ignored.
    void UpdateImmortalModeTimeView(float currentTimeCount, float timeCountToEnableImmortalMode);

    float LevelProgress() const { return levelProgress; }
    float ImmortalFill() const { return immortalFill; }
    bool IsMeterShown() const { return meterShown; }
    bool IsCountingImmortalMode() const { return isCountingImmortalMode; }

  private:
    engine::Routine CRCountingImmortalMode();

    float levelProgress = 0.0f;
    float immortalFill = 0.0f;
    bool meterShown = false;
    bool isCountingImmortalMode = false;
};

}  // namespace brimtol
