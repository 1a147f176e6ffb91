/*
 * Drives the card shown over a replay that is being watched. OnShow puts the card in its watching
 * state; the run then ends either through OnRunEnded, with the attempt's result, or through
 * Update, which polls for a playback that finished while the attempt was still in play. Both meet
 * in EndRun, which sets runOver_: that flag keeps Update from ending the run again and lets a tap
 * on the card close the view.
 */
#include "screens/watch_view_controller.h"

#include "engine/core/game_object.h"
#include "engine/core/wiring.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "gameplay/ingame_manager.h"
#include "gameplay/replay_playback.h"
#include "screens/view_manager.h"
#include "screens/view_moves.h"

namespace brimtol {

namespace {

constexpr float kSlideTime = 0.4f;

}  // namespace

std::string WatchViewController::Caption(std::string_view whose, int level) {
    // "Level" and its number stay on one line (a no-break space) when the caption wraps.
    return std::string(whose) + " · Level\u00a0" + std::to_string(level);
}

std::string WatchViewController::Outcome(IngameState state, int ringsBroken, int totalRings) {
    if (state == IngameState::Ingame_CompletedLevel) {
        return "Completed";
    }
    // 100LL widens the product past int, and the integer division rounds down: 199 of 200 rings
    // gives 19900 / 200 = 99. A total of zero gives 0 instead of a division by zero.
    const long long share = totalRings > 0 ? 100LL * ringsBroken / totalRings : 0;
    return "Failed at " + std::to_string(share) + " %";
}

void WatchViewController::CheckWiring(engine::Wiring& wiring) const {
    wiring.Require("cardTrans", cardTrans);
    wiring.Require("captionTxt", captionTxt);
    wiring.Require("statusTxt", statusTxt);
    wiring.Require("hintTxt", hintTxt);
    wiring.Require("cardButton", cardButton);
}

void WatchViewController::OnShow() {
    const ReplayPlayback* playback = ReplayPlayback::Instance();
    // The conditional yields a temporary string, which the reference keeps alive until the method
    // returns.
    const std::string& caption = playback != nullptr ? playback->Caption() : std::string();
    const Replay* replay = playback != nullptr ? playback->Playing() : nullptr;
    // A playback without a caption still shows its level, as "A run · Level 12" for a level 12
    // replay.
    captionTxt->SetText(caption.empty() && replay != nullptr ? Caption("A run", replay->level)
                                                             : caption);
    statusTxt->SetText("Watching");
    statusTxt->SetColor(kQuietInk);
    hintTxt->gameObject().SetActive(false);
    cardButton->interactable = false;
    runOver_ = false;
    leaving_ = false;
    SlideToY(cardTrans, kShownY, kSlideTime);
}

void WatchViewController::OnRunEnded(IngameState state) {
    const IngameManager* manager = IngameManager::Instance();
    EndRun(Outcome(state, manager->CurrentBrokenStack(), manager->TotalStack()),
           state == IngameState::Ingame_CompletedLevel ? kCompletedInk : kFailedInk);
}

void WatchViewController::Update() {
    const ReplayPlayback* playback = ReplayPlayback::Instance();
    const IngameManager* manager = IngameManager::Instance();
    // A recording cut off while its attempt was still in play ends with no result to tell.
    if (!runOver_ && playback != nullptr && playback->Finished() && manager != nullptr &&
        manager->IngameState() == IngameState::Ingame_Playing) {
        EndRun("The recording ends here", kQuietInk);
    }
}

void WatchViewController::EndRun(std::string_view status, engine::Color ink) {
    runOver_ = true;
    statusTxt->SetText(status);
    statusTxt->SetColor(ink);
    hintTxt->gameObject().SetActive(true);
    cardButton->interactable = true;
}

void WatchViewController::OnDisable() {
    SetAnchoredY(cardTrans, kParkedY);
}

void WatchViewController::CloseBtn() {
    // Once is enough: the scene is already on its way out.
    if (leaving_) {
        return;
    }
    // Only OnShow clears this again, so further taps do nothing until the card is next shown.
    leaving_ = true;
    PlayClickSound();
    ViewManager::Instance()->LoadScene("Home", 0.3f);
}

void WatchViewController::CardBtn() {
    if (runOver_) {
        CloseBtn();
    }
}

}  // namespace brimtol
