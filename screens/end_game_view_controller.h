#pragma once

#include <memory>

#include "engine/core/component.h"
#include "replay/replay.h"

namespace engine {
class RectTransform;
class Text;
}  // namespace engine

namespace brimtol {

// The end-of-level view: the result headline, the level the next game plays, a prompt to tap
// for the next level or a replay, a home button and a share button, and when the game shares
// runs (ShareManager::SharesRuns) a button that passes on a link playing the attempt just made.
// A press anywhere that is not on a UI element reloads the game scene through the loading scene.
// It is shown only in the game scene, whose in-game manager it reads, after the player's own
// attempts.
class EndGameViewController : public engine::Component {
  public:
    engine::Text* levelResultTxt = nullptr;
    engine::Text* nextLevelTxt = nullptr;
    engine::RectTransform* tapToNextLevelTextTrans = nullptr;
    engine::RectTransform* tapToReplayTextTrans = nullptr;
    engine::RectTransform* homeButtonViewTrans = nullptr;
    engine::RectTransform* nativeShareButtonViewTrans = nullptr;
    engine::RectTransform* shareRunButtonTrans = nullptr;
    // The run button's caption, which says for a while that the link was copied.
    engine::Text* shareRunCaptionTxt = nullptr;

    static constexpr const char* kShareRunCaption = "SHARE THIS RUN";
    static constexpr const char* kLinkCopiedCaption = "LINK COPIED";
    static constexpr float kLinkCopiedSeconds = 2.0f;

    // The replay of the attempt this view is about; null when there is none to share.
    static std::shared_ptr<const Replay> EndedAttempt();

    // Reads the game state and the saved level; slides the elements in.
    void OnShow();
    // Parks the elements off-screen for the next showing.
    void OnDisable() override;
    void Update() override;
    void CheckWiring(engine::Wiring& wiring) const override;
    void HomeBtn();
    void NativeShareBtn();
    void ShareRunBtn();

  private:
    float copiedSecondsLeft_ = 0.0f;
};

}  // namespace brimtol
