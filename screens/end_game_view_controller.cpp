/*
 * Drives the end-of-level screen in two halves: OnShow fills in the texts and slides the elements
 * to their resting places, and OnDisable parks them again so the next showing has somewhere to
 * slide from. In between, Update waits for a press that starts the game scene. A completed and a
 * failed level differ here only in headline, colour and prompt, since both lead to the same scene.
 */
#include "screens/end_game_view_controller.h"

#include <string>

#include "engine/core/color.h"
#include "engine/core/game_object.h"
#include "engine/core/wiring.h"
#include "engine/input/input.h"
#include "engine/platform/preferences.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "gameplay/ingame_manager.h"
#include "records/preference_key.h"
#include "screens/view_manager.h"
#include "screens/view_moves.h"

namespace brimtol {

namespace {

constexpr float kSlideTime = 0.5f;
constexpr float kPromptGrowTime = 0.75f;

int SavedLevel() {
    return engine::Preferences::Current().GetInt(PreferenceKey::SAVED_LEVEL_PPK, 0);
}

}  // namespace

void EndGameViewController::CheckWiring(engine::Wiring& wiring) const {
    // The methods below use these pointers without a null test, so a new element needs an entry
    // here as well.
    wiring.Require("levelResultTxt", levelResultTxt);
    wiring.Require("nextLevelTxt", nextLevelTxt);
    wiring.Require("tapToNextLevelTextTrans", tapToNextLevelTextTrans);
    wiring.Require("tapToReplayTextTrans", tapToReplayTextTrans);
    wiring.Require("homeButtonViewTrans", homeButtonViewTrans);
    wiring.Require("nativeShareButtonViewTrans", nativeShareButtonViewTrans);
}

void EndGameViewController::OnShow() {
    // A state other than the two handled here leaves the headline and prompts as they were, while
    // the slides below still run.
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
    SlideToX(RectOf(levelResultTxt), 0.0f, kSlideTime);
    SlideToX(RectOf(nextLevelTxt), 0.0f, kSlideTime);
    // The two buttons mirror each other: home travels from -150 to 30, share from 150 to -30.
    SlideToX(homeButtonViewTrans, 30.0f, kSlideTime);
    SlideToX(nativeShareButtonViewTrans, -30.0f, kSlideTime);
    // The level is read at the moment of showing, so a new level has to be saved before this call
    // to appear.
    nextLevelTxt->SetText("NEXT LEVEL: " + std::to_string(SavedLevel()));
}

void EndGameViewController::OnDisable() {
    SetAnchoredX(RectOf(levelResultTxt), -700.0f);
    SetAnchoredX(RectOf(nextLevelTxt), 700.0f);
    // Both prompts are reset, because the result of the next level decides which one is grown.
    Shrink(tapToNextLevelTextTrans);
    Shrink(tapToReplayTextTrans);
    SetAnchoredX(homeButtonViewTrans, -150.0f);
    SetAnchoredX(nativeShareButtonViewTrans, 150.0f);
}

void EndGameViewController::Update() {
    // A press on a button selects it; only a press on the open screen continues.
    if (engine::Input::GetMouseButtonDown(0) &&
        engine::EventSystem::Current().currentSelected() == nullptr) {
        PlayClickSound();
        ViewManager::Instance()->LoadScene("Ingame", 0.3f);
    }
}

void EndGameViewController::HomeBtn() {
    PlayClickSound();
    ViewManager::Instance()->LoadScene("Home", 0.3f);
}

void EndGameViewController::NativeShareBtn() {}

}  // namespace brimtol
