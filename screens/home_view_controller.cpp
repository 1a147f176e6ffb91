/*
 * Runs the home screen from three entry points: OnShow slides the elements in from their parked
 * places, OnDisable puts them back there at once, and the button handlers do the rest. Slides and
 * scene changes are handed to the view manager, while the prompt's pulse and the staggered fans
 * are coroutines of this component. Each fan's state is the sign of its turn field, which OnShow
 * resets to closed and its button flips. The sound and music switches are kept by the sound
 * manager, and the faces are redrawn from it after each toggle.
 */
#include "screens/home_view_controller.h"

#include <algorithm>
#include <string>

#include "engine/core/color.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/wiring.h"
#include "engine/platform/url_opener.h"
#include "engine/ui/text.h"
#include "gameplay/ingame_manager.h"
#include "screens/view_manager.h"
#include "screens/view_moves.h"
#include "services/leaderboard_view_controller.h"
#include "services/services_manager.h"
#include "services/share_manager.h"
#include "services/sound_manager.h"

namespace brimtol {

namespace {

constexpr float kSlideTime = 0.5f;
// The three buttons of a fan start at 0, 0.08 and 0.16 s, so with 0.5 s slides the last one
// settles about 0.66 s after the press.
constexpr float kFanSpacing = 0.08f;
// Where the fans live: the setting fan on the left edge, the services fan on the right.
constexpr float kSettingParkedX = -150.0f;
constexpr float kServicesParkedX = 150.0f;

// The home scene builds the registry with its services before the view is shown.
SoundManager& Sound() {
    return *ServicesManager::Instance()->SoundManager();
}

const ShareManager& Share() {
    return *ServicesManager::Instance()->ShareManager();
}

// Exactly one of the two faces is active afterwards, whatever was showing before.
void ShowFaces(engine::GameObject* onFace, engine::GameObject* offFace, bool off) {
    onFace->SetActive(!off);
    offFace->SetActive(off);
}

}  // namespace

void HomeViewController::CheckWiring(engine::Wiring& wiring) const {
    wiring.Require("gameNameTrans", gameNameTrans);
    wiring.Require("currentLevelTxtTrans", currentLevelTxtTrans);
    wiring.Require("tapToPlayTextTrans", tapToPlayTextTrans);
    wiring.Require("settingButtonViewTrans", settingButtonViewTrans);
    wiring.Require("servicesButtonViewTrans", servicesButtonViewTrans);
    wiring.Require("soundButtonsTrans", soundButtonsTrans);
    wiring.Require("musicButtonsTrans", musicButtonsTrans);
    wiring.Require("rateAppButtonViewTrans", rateAppButtonViewTrans);
    wiring.Require("nativeShareButtonViewTrans", nativeShareButtonViewTrans);
    wiring.Require("facebookShareButtonViewTrans", facebookShareButtonViewTrans);
    wiring.Require("twitterShareButtonViewTrans", twitterShareButtonViewTrans);
    wiring.Require("soundOnButtonView", soundOnButtonView);
    wiring.Require("soundOffButtonView", soundOffButtonView);
    wiring.Require("musicOnButtonView", musicOnButtonView);
    wiring.Require("musicOffButtonView", musicOffButtonView);
    wiring.Require("tapToPlayText", tapToPlayText);
    wiring.Require("currentLevelTxt", currentLevelTxt);
    wiring.Require("leaderboardViewController", leaderboardViewController);
}

// The slides start from wherever the elements stand, so the entrance is only seen if OnDisable has
// parked them before.
void HomeViewController::OnShow() {
    SlideToX(gameNameTrans, 0.0f, kSlideTime);
    SlideToX(currentLevelTxtTrans, 0.0f, kSlideTime);
    GrowFromNothing(tapToPlayTextTrans, kSlideTime);
    SlideToX(settingButtonViewTrans, 0.0f, kSlideTime);
    SlideToX(servicesButtonViewTrans, 0.0f, kSlideTime);
    // Only the fields are reset here; the fan buttons themselves were moved out by OnDisable, and
    // the two must agree or the first press would slide the wrong way.
    settingButtonTurn = 1;
    servicesButtonTurn = 1;
    leaderboardViewController->gameObject().SetActive(false);
    // Read again at each showing, so progress made since the last visit appears.
    currentLevelTxt->SetText("LEVEL: " + std::to_string(IngameManager::SavedLevel()));
    ShowSoundFaces();
    ShowMusicFaces();
    StartCoroutine(CRFadingTapToPlayText());
}

void HomeViewController::OnDisable() {
    SetAnchoredX(gameNameTrans, -700.0f);
    SetAnchoredX(currentLevelTxtTrans, -600.0f);
    Shrink(tapToPlayTextTrans);
    SetAnchoredX(settingButtonViewTrans, -150.0f);
    SetAnchoredX(servicesButtonViewTrans, 150.0f);
    // The same x a closing fan slides to, so the next opening starts from the same place however
    // the fan was left.
    SetAnchoredX(soundButtonsTrans, kSettingParkedX);
    SetAnchoredX(musicButtonsTrans, kSettingParkedX);
    SetAnchoredX(rateAppButtonViewTrans, kSettingParkedX);
    SetAnchoredX(nativeShareButtonViewTrans, kServicesParkedX);
    SetAnchoredX(facebookShareButtonViewTrans, kServicesParkedX);
    SetAnchoredX(twitterShareButtonViewTrans, kServicesParkedX);
}

void HomeViewController::ShowSoundFaces() {
    ShowFaces(soundOnButtonView, soundOffButtonView, Sound().IsSoundOff());
}

void HomeViewController::ShowMusicFaces() {
    ShowFaces(musicOnButtonView, musicOffButtonView, Sound().IsMusicOff());
}

// Takes red, green and blue from the text's present colour and replaces the alpha, so a restart in
// mid-pulse still sweeps between the same two limits.
engine::Routine HomeViewController::CRFadingTapToPlayText() {
    const engine::Color colour = tapToPlayText->color();
    const engine::Color low = colour.WithAlpha(0.25f);
    const engine::Color high = colour.WithAlpha(0.75f);
    const float phaseTime = 0.3f;
    // Rise, then fall; a step that finds its phase over starts the next one at once.
    const engine::Color phases[2][2] = {{low, high}, {high, low}};
    // No end condition: phase alternates 0, 1, 0, 1. Since t restarts at 0, the inner loop runs at
    // least once per phase and reaches its wait, so this loop cannot spin within one frame.
    for (int phase = 0;; phase = 1 - phase) {
        float t = 0.0f;
        while (t < phaseTime) {
            t += engine::Time::DeltaTime();
            // The clamp matters because the blend itself does not limit its factor: t = 0.35 would
            // give 1.17 and an alpha of about 0.83 instead of 0.75.
            tapToPlayText->SetColor(engine::LerpUnclamped(phases[phase][0], phases[phase][1],
                                                          std::clamp(t / phaseTime, 0.0f, 1.0f)));
            co_await engine::WaitFrame{};
        }
    }
}

void HomeViewController::PlayBtn() {
    PlayClickSound();
    // The view manager runs the delay and the change of scene, so neither depends on this view
    // staying active.
    ViewManager::Instance()->LoadScene("Ingame", 0.3f);
}

void HomeViewController::SettingBtn() {
    // Flip first, then start the routine, which reads the new sign: from 1 the press gives -1 and
    // the fan opens, the next gives 1 and it closes.
    settingButtonTurn = -settingButtonTurn;
    StartCoroutine(CRHandleSettingBtn());
}

void HomeViewController::ServicesBtn() {
    servicesButtonTurn = -servicesButtonTurn;
    StartCoroutine(CRHandleServicesBtn());
}

engine::Routine HomeViewController::CRHandleSettingBtn() {
    PlayClickSound();
    // The target is picked once and kept across the waits, so a press in between does not turn
    // this run's remaining buttons around; the routine started by that press sends them its own
    // way.
    const float x = settingButtonTurn == -1 ? 0.0f : kSettingParkedX;
    SlideToX(soundButtonsTrans, x, kSlideTime);
    co_await engine::WaitSeconds{kFanSpacing};
    SlideToX(musicButtonsTrans, x, kSlideTime);
    co_await engine::WaitSeconds{kFanSpacing};
    SlideToX(rateAppButtonViewTrans, x, kSlideTime);
}

engine::Routine HomeViewController::CRHandleServicesBtn() {
    PlayClickSound();
    // Mirror of the setting fan: open is also x = 0, but closed lies at +150, beyond the right
    // edge.
    const float x = servicesButtonTurn == -1 ? 0.0f : kServicesParkedX;
    SlideToX(nativeShareButtonViewTrans, x, kSlideTime);
    co_await engine::WaitSeconds{kFanSpacing};
    SlideToX(facebookShareButtonViewTrans, x, kSlideTime);
    co_await engine::WaitSeconds{kFanSpacing};
    SlideToX(twitterShareButtonViewTrans, x, kSlideTime);
}

void HomeViewController::ToggleSound() {
    // The click comes before the switch changes, so it follows the old setting: turning sound off
    // is still heard, turning it on is silent.
    PlayClickSound();
    Sound().ToggleSound();
    ShowSoundFaces();
}

void HomeViewController::ToggleMusic() {
    // This click depends on the sound switch, not on the music switch being toggled.
    PlayClickSound();
    Sound().ToggleMusic();
    ShowMusicFaces();
}

void HomeViewController::FacebookShareBtn() {
    PlayClickSound();
    Share().FacebookShare();
}

void HomeViewController::LeaderboardBtn() {
    PlayClickSound();
    // Activate first, then call OnShow, the same order ShowView uses. The home view stays active
    // meanwhile.
    leaderboardViewController->gameObject().SetActive(true);
    leaderboardViewController->OnShow();
}

void HomeViewController::RateAppBtn() {
    PlayClickSound();
    engine::UrlOpener::Open(Share().AppUrl());
}

void HomeViewController::CloseSettingViewBtn() {
    PlayClickSound();
}

void HomeViewController::NativeShareBtn() {}

}  // namespace brimtol
