#pragma once

#include "engine/core/component.h"
#include "engine/core/routine.h"

namespace engine {
class GameObject;
class Image;
class RectTransform;
class Text;
}  // namespace engine

namespace brimtol {

// The in-game HUD: a top bar with the current and next level and the level progress bar, and
// under it the immortal meter, shown while the ball's meter is above 0. A full meter turns the
// bar magenta and the HUD runs it down over the ball's immortal time, ignoring the ball's
// reports meanwhile. Disabling parks the top bar above the screen. It is shown only in the game
// scene, whose in-game manager and ball it reads.
class PlayingViewController : public engine::Component {
  public:
    engine::RectTransform* topBarTrans = nullptr;
    engine::Text* currentLevelTxt = nullptr;
    engine::Text* nextLevelTxt = nullptr;
    engine::Image* levelSliderImg = nullptr;
    engine::GameObject* immortalModeTimeCountView = nullptr;
    engine::Image* immortalModeTimeSlider = nullptr;
    bool isCountingImmortalMode = false;

    void OnShow();
    void OnDisable() override;
    void CheckWiring(engine::Wiring& wiring) const override;
    // The fraction of the level's rings broken so far (0..1).
    void UpdateLevelProgress(float levelProgress);
    // The ball's meter, every frame.
    void UpdateImmortalModeTimeView(float currentTimeCount, float timeCountToEnableImmortalMode);

    // Read-outs for tools and tests.
    float LevelProgress() const;
    float ImmortalFill() const;
    bool IsMeterShown() const;
    bool IsCountingImmortalMode() const { return isCountingImmortalMode; }

    engine::Routine CRCountingImmortalMode();
};

}  // namespace brimtol
