/*
 * Runs the screen shown once an attempt has ended: the result, the prompt to go on, and the home
 * and share buttons. OnShow fills in the texts from the game's state and starts the moves, and
 * OnDisable puts the pieces back to their starting places for the next showing. In between, Update
 * turns a press outside the buttons into a new game. The share caption is shared state:
 * ShareRunBtn changes it and sets copiedSecondsLeft_, Update counts that down and restores the
 * text, and OnShow resets both.
 */
#include "screens/end_game_view_controller.h"

#include <string>

#include "engine/core/color.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/wiring.h"
#include "engine/input/input.h"
#include "engine/platform/preferences.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "gameplay/ingame_manager.h"
#include "gameplay/replay_recorder.h"
#include "records/preference_key.h"
#include "screens/view_manager.h"
#include "screens/view_moves.h"
#include "services/services_manager.h"
#include "services/share_manager.h"

namespace brimtol {

namespace {

constexpr float kSlideTime = 0.5f;
constexpr float kPromptGrowTime = 0.75f;

int SavedLevel() {
    return engine::Preferences::Current().GetInt(PreferenceKey::SAVED_LEVEL_PPK, 0);
}

// Dereferences both results untested, so the services manager must exist before this screen is
// shown.
const ShareManager& Sharing() {
    return *ServicesManager::Instance()->ShareManager();
}

}  // namespace

// These references are used below without a null test, so a newly added one belongs in this list
// too.
void EndGameViewController::CheckWiring(engine::Wiring& wiring) const {
    wiring.Require("levelResultTxt", levelResultTxt);
    wiring.Require("nextLevelTxt", nextLevelTxt);
    wiring.Require("tapToNextLevelTextTrans", tapToNextLevelTextTrans);
    wiring.Require("tapToReplayTextTrans", tapToReplayTextTrans);
    wiring.Require("homeButtonViewTrans", homeButtonViewTrans);
    wiring.Require("nativeShareButtonViewTrans", nativeShareButtonViewTrans);
    wiring.Require("shareRunButtonTrans", shareRunButtonTrans);
    wiring.Require("shareRunCaptionTxt", shareRunCaptionTxt);
}

// Null means there is no run to share. The returned pointer keeps the attempt alive for its holder
// even if the recorder lets go of it.
std::shared_ptr<const Replay> EndGameViewController::EndedAttempt() {
    // An attempt is recorded as it ends, unless it ran past the longest replay (an hour), which
    // leaves an earlier scene's as the last; the level tells most of those apart.
    std::shared_ptr<const Replay> attempt = ReplayRecorder::LastAttempt();
    const IngameManager* manager = IngameManager::Instance();
    if (attempt == nullptr || manager == nullptr || attempt->level != manager->CurrentLevel()) {
        return nullptr;
    }
    return attempt;
}

// In a state other than completed or game over, the result text and both prompts stay as they
// were, while the rest still runs.
void EndGameViewController::OnShow() {
    const IngameState state = IngameManager::Instance()->IngameState();
    if (state == IngameState::Ingame_CompletedLevel) {
        levelResultTxt->SetText("LEVEL COMPLETED !");
        levelResultTxt->SetColor({0.0f, 1.0f, 0.0f, 1.0f});
        tapToReplayTextTrans->gameObject().SetActive(false);
        tapToNextLevelTextTrans->gameObject().SetActive(true);
        GrowFromNothing(tapToNextLevelTextTrans, kPromptGrowTime);
    } else if (state == IngameState::Ingame_GameOver) {
        levelResultTxt->SetText("LEVEL FAILED !");
        levelResultTxt->SetColor({1.0f, 0.0f, 0.0f, 1.0f});
        tapToReplayTextTrans->gameObject().SetActive(true);
        tapToNextLevelTextTrans->gameObject().SetActive(false);
        GrowFromNothing(tapToReplayTextTrans, kPromptGrowTime);
    }
    // OnDisable leaves these four at -700, 700, -150 and 150; a new target here needs a matching
    // starting place there.
    SlideToX(RectOf(levelResultTxt), 0.0f, kSlideTime);
    SlideToX(RectOf(nextLevelTxt), 0.0f, kSlideTime);
    SlideToX(homeButtonViewTrans, 30.0f, kSlideTime);
    SlideToX(nativeShareButtonViewTrans, -30.0f, kSlideTime);
    // Shows what is saved at this moment, after a failure too, so a completed level must have been
    // saved before this screen appears.
    nextLevelTxt->SetText("NEXT LEVEL: " + std::to_string(SavedLevel()));
    const bool sharesRun = Sharing().SharesRuns() && EndedAttempt() != nullptr;
    shareRunButtonTrans->gameObject().SetActive(sharesRun);
    shareRunCaptionTxt->SetText(kShareRunCaption);
    // Cleared along with the caption, so a notice from an earlier showing does not carry over.
    copiedSecondsLeft_ = 0.0f;
    if (sharesRun) {
        GrowFromNothing(shareRunButtonTrans, kPromptGrowTime);
    }
}

void EndGameViewController::OnDisable() {
    SetAnchoredX(RectOf(levelResultTxt), -700.0f);
    SetAnchoredX(RectOf(nextLevelTxt), 700.0f);
    Shrink(tapToNextLevelTextTrans);
    Shrink(tapToReplayTextTrans);
    SetAnchoredX(homeButtonViewTrans, -150.0f);
    SetAnchoredX(nativeShareButtonViewTrans, 150.0f);
    Shrink(shareRunButtonTrans);
}

void EndGameViewController::Update() {
    // The outer test makes the caption be restored once, on the frame the time runs out, rather
    // than on every frame.
    if (copiedSecondsLeft_ > 0.0f) {
        copiedSecondsLeft_ -= engine::Time::DeltaTime();
        if (copiedSecondsLeft_ <= 0.0f) {
            shareRunCaptionTxt->SetText(kShareRunCaption);
        }
    }
    // A press on a button selects it; only a press on the open screen continues.
    if (engine::Input::GetMouseButtonDown(0) &&
        engine::EventSystem::Current().currentSelected() == nullptr) {
        PlayClickSound();
        // The same scene follows success and failure; the level is not passed along from here.
        ViewManager::Instance()->LoadScene("Ingame", 0.3f);
    }
}

void EndGameViewController::HomeBtn() {
    PlayClickSound();
    ViewManager::Instance()->LoadScene("Home", 0.3f);
}

void EndGameViewController::NativeShareBtn() {}

void EndGameViewController::ShareRunBtn() {
    PlayClickSound();
    // Asked again rather than kept from OnShow, since the recorder's last attempt may have changed
    // while the button was visible.
    const std::shared_ptr<const Replay> attempt = EndedAttempt();
    if (attempt == nullptr) {
        return;
    }
    // A share sheet speaks for itself; a copy to the clipboard is silent unless told.
    if (Sharing().ShareRun(*attempt) == engine::LinkSharing::Outcome::Copied) {
        shareRunCaptionTxt->SetText(kLinkCopiedCaption);
        // Set afresh on each copy, so a second press starts the full time again.
        copiedSecondsLeft_ = kLinkCopiedSeconds;
    }
}

}  // namespace brimtol
