#pragma once

#include "engine/core/component.h"
#include "engine/core/routine.h"

namespace engine {
class RectTransform;
class Text;
}  // namespace engine

namespace brimtol {

// The revive countdown: counts the in-game manager's revive wait down in whole seconds and
// ends the game when it runs out, unless the game state leaves Ingame_Revive first. The number
// slides in from the left, the revive button from the right, and the close button pops up a
// second later. Its buttons do nothing. It is shown only in the game scene, whose in-game manager
// it reads.
class ReviveViewController : public engine::Component {
  public:
    engine::Text* reviveCountTxt = nullptr;
    engine::RectTransform* reviveButtonTrans = nullptr;
    engine::RectTransform* closeReviveViewButtonTrans = nullptr;

    void OnShow();
    void OnDisable() override;
    void CheckWiring(engine::Wiring& wiring) const override;
    void ReviveBtn();
    void CloseReviveViewBtn();

    engine::Routine CROnShow();
    engine::Routine CRReviveCountDown();
};

}  // namespace brimtol
