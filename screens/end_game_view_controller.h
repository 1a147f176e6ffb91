#pragma once

#include "engine/core/component.h"

namespace engine {
class RectTransform;
class Text;
}  // namespace engine

namespace brimtol {

// The end-of-level view: the result headline, the level the next game plays, a prompt to tap
// for the next level or a replay, a home button and a share button. A press anywhere that is
// not on a UI element reloads the game scene through the loading scene. It is shown only in the
// game scene, whose in-game manager it reads.
class EndGameViewController : public engine::Component {
  public:
    engine::Text* levelResultTxt = nullptr;
    engine::Text* nextLevelTxt = nullptr;
    engine::RectTransform* tapToNextLevelTextTrans = nullptr;
    engine::RectTransform* tapToReplayTextTrans = nullptr;
    engine::RectTransform* homeButtonViewTrans = nullptr;
    engine::RectTransform* nativeShareButtonViewTrans = nullptr;

    // Reads the game state and the saved level; slides the elements in.
    void OnShow();
    // Parks the elements off-screen for the next showing.
    void OnDisable() override;
    void Update() override;
    void CheckWiring(engine::Wiring& wiring) const override;
    void HomeBtn();
    void NativeShareBtn();
};

}  // namespace brimtol
