#pragma once

#include "engine/core/component.h"
#include "engine/core/routine.h"

namespace engine {
class GameObject;
class RectTransform;
class Text;
}  // namespace engine

namespace brimtol {

class LeaderboardViewController;

// The home view: title, saved level, a pulsing tap-to-play prompt and two fan-out buttons,
// the setting fan on the left edge (sound, music, rate) and the services fan on the right
// edge (share, Facebook, Twitter). Disabling parks every element off-screen, so the next
// OnShow slides them back in; the fan buttons stay parked until their fan opens.
class HomeViewController : public engine::Component {
  public:
    engine::RectTransform* gameNameTrans = nullptr;
    engine::RectTransform* currentLevelTxtTrans = nullptr;
    engine::RectTransform* tapToPlayTextTrans = nullptr;
    engine::RectTransform* settingButtonViewTrans = nullptr;
    engine::RectTransform* servicesButtonViewTrans = nullptr;
    engine::RectTransform* soundButtonsTrans = nullptr;
    engine::RectTransform* musicButtonsTrans = nullptr;
    engine::RectTransform* rateAppButtonViewTrans = nullptr;
    engine::RectTransform* nativeShareButtonViewTrans = nullptr;
    engine::RectTransform* facebookShareButtonViewTrans = nullptr;
    engine::RectTransform* twitterShareButtonViewTrans = nullptr;
    engine::GameObject* soundOnButtonView = nullptr;
    engine::GameObject* soundOffButtonView = nullptr;
    engine::GameObject* musicOnButtonView = nullptr;
    engine::GameObject* musicOffButtonView = nullptr;
    engine::Text* tapToPlayText = nullptr;
    engine::Text* currentLevelTxt = nullptr;
    // The leaderboard screen.
    brimtol::LeaderboardViewController* leaderboardViewController = nullptr;
    // +1 while the fan is closed, -1 while it is open.
    int settingButtonTurn = 1;
    int servicesButtonTurn = 1;

    // Slides the view in, closes both fans, shows the saved level and the switches' faces.
    void OnShow();
    void OnDisable() override;
    void CheckWiring(engine::Wiring& wiring) const override;

    void PlayBtn();
    void SettingBtn();
    void ServicesBtn();
    void ToggleSound();
    void ToggleMusic();
    void FacebookShareBtn();
    void LeaderboardBtn();
    void RateAppBtn();
    void CloseSettingViewBtn();
    void NativeShareBtn();

    // The prompt's alpha sweeps 0.25 -> 0.75 -> 0.25 every 0.6 s until the view hides.
    engine::Routine CRFadingTapToPlayText();
    // Each slides its fan's three buttons in or out, 0.08 s apart.
    engine::Routine CRHandleSettingBtn();
    engine::Routine CRHandleServicesBtn();

  private:
    void ShowSoundFaces();
    void ShowMusicFaces();
};

}  // namespace brimtol
