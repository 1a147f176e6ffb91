/*
 * Builds the home view's element tree and wires it to a HomeViewController on the root object. The
 * controller is added first, because the button callbacks capture it and the builders store the
 * elements it works with in its fields. Creation order is also stacking order: the tap-to-play
 * area goes in first and lies lowest, the leaderboard view goes in last and lies on top. Two
 * columns of buttons, the setting fan at the left and the services fan at the right, share the row
 * heights given by FanY.
 */
#include "content/scenes/home_view_layout.h"

#include "content/scenes/leaderboard_view_layout.h"
#include "content/scenes/ui_factory.h"
#include "screens/view_manager.h"
#include "services/services_manager.h"
#include "services/share_manager.h"

namespace brimtol {

namespace {

constexpr glm::vec2 kButtonBox{150.0f, 150.0f};
constexpr float kBottomRowY = 40.0f;
constexpr glm::vec2 kBottomLeft{0.0f, 0.0f};
constexpr glm::vec2 kBottomRight{1.0f, 0.0f};

// The n-th box of a fan column, counted up from the bottom row (0).
float FanY(int row) {
    // The box height is also the row pitch, so rows touch without a gap: row 0 is at 40, row 3 at
    // 40 + 150 * 3 = 490. A new box height moves the upper rows too.
    return kBottomRowY + kButtonBox.y * static_cast<float>(row);
}

// The Twitter button: the click every button makes, then the tweet link.
void TwitterShare() {
    ViewManager::Instance()->PlayClickButtonSound();
    ServicesManager::Instance()->ShareManager()->TwitterShare();
}

// A toggle group at the left edge holding its on and off faces, both calling `toggle`.
engine::RectTransform* BuildToggle(const char* name, engine::Transform* parent, int row,
                                   Icon onIcon, Icon offIcon, engine::GameObject*& onFace,
                                   engine::GameObject*& offFace, std::function<void()> toggle) {
    // The faces are children of this group, so moving the group moves both at once.
    engine::RectTransform* group =
        MakeRect(name, parent, UiPlace::At(kBottomLeft, {-150.0f, FanY(row)}, kButtonBox));
    const UiPlace face = UiPlace::At(glm::vec2(0.5f), {}, kButtonBox);
    // onFace and offFace are references to the caller's pointers, so these assignments fill the
    // controller's fields directly. `toggle` is passed by copy both times, since each face needs
    // its own. Neither face is hidden here; choosing the one to show is left to the controller.
    onFace = &MakeIconButton("On", &group->transform(), face, onIcon, UiPalette::kInk, toggle)
                  ->gameObject();
    offFace = &MakeIconButton("Off", &group->transform(), face, offIcon, UiPalette::kTrack, toggle)
                   ->gameObject();
    return group;
}

void BuildSettingFan(HomeViewController* home, engine::Transform* view) {
    // The callback holds a plain pointer to the controller, which sits on the view's root object,
    // above the buttons that use it.
    home->settingButtonViewTrans = MakeIconButton(
        "SettingButton", view, UiPlace::At(kBottomLeft, {-150.0f, FanY(0)}, kButtonBox),
        Icon::Settings, UiPalette::kAccent, [home] { home->SettingBtn(); });
    home->soundButtonsTrans =
        BuildToggle("SoundButtons", view, 1, Icon::SoundOn, Icon::SoundOff, home->soundOnButtonView,
                    home->soundOffButtonView, [home] { home->ToggleSound(); });
    home->musicButtonsTrans =
        BuildToggle("MusicButtons", view, 2, Icon::MusicOn, Icon::MusicOff, home->musicOnButtonView,
                    home->musicOffButtonView, [home] { home->ToggleMusic(); });
    home->rateAppButtonViewTrans = MakeIconButton(
        "RateAppButton", view, UiPlace::At(kBottomLeft, {-150.0f, FanY(3)}, kButtonBox),
        Icon::RateStar, UiPalette::kInk, [home] { home->RateAppBtn(); });
}

void BuildServicesFan(HomeViewController* home, engine::Transform* view) {
    // Mirrors the setting fan: the x offset is again one box width, but to the right of the right
    // edge instead of to the left of the left one.
    const auto place = [](int row) {
        return UiPlace::At(kBottomRight, {150.0f, FanY(row)}, kButtonBox);
    };
    home->servicesButtonViewTrans =
        MakeIconButton("ServicesButton", view, place(0), Icon::Services, UiPalette::kAccent,
                       [home] { home->ServicesBtn(); });
    home->nativeShareButtonViewTrans =
        MakeIconButton("NativeShareButton", view, place(1), Icon::Share, UiPalette::kInk,
                       [home] { home->NativeShareBtn(); });
    home->facebookShareButtonViewTrans =
        MakeIconButton("FacebookShareButton", view, place(2), Icon::Facebook, UiPalette::kInk,
                       [home] { home->FacebookShareBtn(); });
    // The one button in this fan that does not go through `home`, so the controller is not told of
    // this click.
    home->twitterShareButtonViewTrans = MakeIconButton(
        "TwitterShareButton", view, place(3), Icon::Twitter, UiPalette::kInk, TwitterShare);
}

}  // namespace

HomeViewController* BuildHomeView(engine::Transform* parent) {
    engine::RectTransform* root = MakeRect("HomeView", parent, UiPlace::Stretch());
    auto* home = root->gameObject().AddComponent<HomeViewController>();
    engine::Transform* view = &root->transform();

    // A tap anywhere not on a button plays: the play area lies under everything else.
    engine::Image* playArea = MakeImage("PlayArea", view, UiPlace::Stretch(), UiPalette::kClear);
    // The image is see-through, so it is this flag that lets it take taps for the Button on the
    // same object.
    playArea->raycastTarget = true;
    auto* play = playArea->gameObject().AddComponent<engine::Button>();
    play->onClick.push_back([home] { home->PlayBtn(); });

    const glm::vec2 top{0.5f, 1.0f};
    // Offset plus half the width is -360 for this text and the next (-700 + 340, -600 + 240), so a
    // change of width needs a matching change of offset.
    home->gameNameTrans =
        MakeText("GameName", view, UiPlace::At(top, {-700.0f, -150.0f}, {680.0f, 170.0f}),
                 "BRIMTOL", 120.0f, UiPalette::kInk)
            ->rectTransform();
    home->currentLevelTxt =
        MakeText("CurrentLevel", view, UiPlace::At(top, {-600.0f, -330.0f}, {480.0f, 90.0f}),
                 "LEVEL: 1", 60.0f, UiPalette::kInk);
    home->currentLevelTxtTrans = home->currentLevelTxt->rectTransform();
    home->tapToPlayText =
        MakeText("TapToPlay", view, UiPlace::At(glm::vec2(0.5f), {0.0f, -390.0f}, {400.0f, 80.0f}),
                 "TAP TO PLAY", 52.0f, UiPalette::kInk);
    home->tapToPlayTextTrans = home->tapToPlayText->rectTransform();
    // Hidden by its scale, not by its place: it already stands where it will be read and shows
    // only once it is scaled up.
    home->tapToPlayTextTrans->transform().SetLocalScale(glm::vec3(0.0f));

    BuildSettingFan(home, view);
    BuildServicesFan(home, view);
    MakeIconButton("LeaderboardButton", view,
                   UiPlace::At({0.5f, 0.0f}, {0.0f, kBottomRowY}, kButtonBox), Icon::Leaderboard,
                   UiPalette::kInk, [home] { home->LeaderboardBtn(); });
    // Last, so it lies over every other element of the view.
    home->leaderboardViewController = BuildLeaderboardView(view);

    // Switching off the root hides the whole tree at once, the leaderboard view included, without
    // touching the children's own active flags.
    root->gameObject().SetActive(false);
    return home;
}

}  // namespace brimtol
