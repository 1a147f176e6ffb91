#pragma once

#include <string>
#include <string_view>

#include "engine/core/color.h"
#include "engine/core/component.h"
#include "gameplay/ingame_state.h"

namespace engine {
class Button;
class RectTransform;
class Text;
}  // namespace engine

namespace brimtol {

// The card over a run that is watched: whose run it is and its level (the caption it was queued
// with), and a close button. When the run's attempt ends, or its recording stops short of an
// end, the card says how the run went and a tap on it goes home, as the close button does at any
// time. The in-game view host shows it in place of the end-of-level view while the game scene
// plays a replay in watch mode; it reads the scene's playback and in-game manager.
class WatchViewController : public engine::Component {
  public:
    engine::RectTransform* cardTrans = nullptr;
    engine::Text* captionTxt = nullptr;
    engine::Text* statusTxt = nullptr;
    // "Tap to go home", shown once the run is over.
    engine::Text* hintTxt = nullptr;
    // The card itself; it takes taps only once the run is over.
    engine::Button* cardButton = nullptr;

    static constexpr engine::Color kCompletedInk{0.05f, 0.5f, 0.22f, 1.0f};
    static constexpr engine::Color kFailedInk{0.78f, 0.08f, 0.2f, 1.0f};
    static constexpr engine::Color kQuietInk{0.11f, 0.11f, 0.2f, 0.62f};
    // The card's bottom edge above the screen's when shown; parked, it is wholly below it.
    static constexpr float kShownY = 36.0f;
    static constexpr float kParkedY = -320.0f;

    // A card's caption: "Alice · Level 12".
    static std::string Caption(std::string_view whose, int level);
    // How an attempt went: "Completed", or "Failed at 45 %" with the share of its rings broken
    // (rounded down, so only a completed level says 100).
    static std::string Outcome(IngameState state, int ringsBroken, int totalRings);

    // Slides the card up with the playback's caption; the run is in play.
    void OnShow();
    // The attempt ended in `state` (completed or failed).
    void OnRunEnded(IngameState state);
    // The run is over: ended, or its recording stopped short.
    bool IsRunOver() const { return runOver_; }
    // Parks the card below the screen for the next showing.
    void OnDisable() override;
    // Notices a recording that stops before its attempt ended.
    void Update() override;
    void CheckWiring(engine::Wiring& wiring) const override;

    void CloseBtn();
    void CardBtn();

  private:
    void EndRun(std::string_view status, engine::Color ink);

    bool runOver_ = false;
    bool leaving_ = false;
};

}  // namespace brimtol
