#include "content/scenes/ingame_view_layout.h"

#include "content/scenes/ui_factory.h"
#include "screens/end_game_view_controller.h"
#include "screens/playing_view_controller.h"
#include "screens/revive_view_controller.h"
#include "screens/watch_view_controller.h"

namespace brimtol {

namespace {

constexpr glm::vec2 kTop{0.5f, 1.0f};
constexpr glm::vec2 kCentre{0.5f, 0.5f};
constexpr glm::vec2 kLevelDisc{116.0f, 116.0f};
// The box a level number shrinks to fit: its corners stay inside the disc, so every level
// up to 2147483647 (and the next one) shows whole on its badge.
constexpr glm::vec2 kLevelNumberBox{92.0f, 64.0f};
// The run's share button sits between the prompt and the corner buttons, clear of both on every
// screen shape (the corners are furthest in on the narrowest canvas, 720 wide and 1280 high).
constexpr glm::vec2 kShareRunPosition{0.0f, -300.0f};
constexpr glm::vec2 kShareRunBox{440.0f, 110.0f};
// The watch card hangs at the bottom, below the ball and the tower ahead of it, its texts on the
// left and the close button on the right.
constexpr glm::vec2 kWatchCard{660.0f, 236.0f};
constexpr float kWatchInset = 28.0f;
constexpr float kWatchCloseBox = 120.0f;
constexpr float kWatchTextWidth = kWatchCard.x - 2.0f * kWatchInset - kWatchCloseBox;

engine::RectTransform* StretchedView(const char* name, engine::Transform* parent) {
    return MakeRect(name, parent, UiPlace::Stretch());
}

// A level number on a disc at one end of the top bar.
engine::Text* LevelDisc(const char* name, engine::Transform* bar, glm::vec2 anchor,
                        engine::Color face) {
    engine::Image* disc =
        MakeImage(name, bar, UiPlace::At(anchor, {}, kLevelDisc), face, 0.5f * kLevelDisc.x);
    engine::Text* number =
        MakeText("Number", &disc->transform(), UiPlace::At(kCentre, {}, kLevelNumberBox), "1",
                 54.0f, UiPalette::kPaper);
    // Without best fit a long number would stay at size 54 and spill out of its box.
    number->bestFit = true;
    return number;
}

PlayingViewController* BuildHud(engine::Transform* parent) {
    engine::RectTransform* root = StretchedView("PlayingView", parent);
    auto* hud = root->gameObject().AddComponent<PlayingViewController>();
    engine::Transform* view = &root->transform();

    // The bar hangs from the top edge; parked 150 up, it is out of sight.
    hud->topBarTrans =
        MakeRect("TopBar", view, UiPlace::At(kTop, {0.0f, 150.0f}, {660.0f, 140.0f}));
    engine::Transform* bar = &hud->topBarTrans->transform();
    hud->currentLevelTxt = LevelDisc("CurrentLevel", bar, {0.0f, 0.5f}, UiPalette::kAccent);
    hud->nextLevelTxt = LevelDisc("NextLevel", bar, {1.0f, 0.5f}, UiPalette::kInk);
    // The bar's 660 less two discs of 116 leaves 428, so a slider of 400 keeps a gap of 14 at
    // either end.
    hud->levelSliderImg = MakeBar("LevelProgress", bar, UiPlace::At(kCentre, {}, {400.0f, 34.0f}),
                                  UiPalette::kTrack, UiPalette::kAccent);

    engine::RectTransform* meter =
        MakeRect("ImmortalMeter", view, UiPlace::At(kTop, {0.0f, -160.0f}, {400.0f, 22.0f}));
    hud->immortalModeTimeCountView = &meter->gameObject();
    hud->immortalModeTimeSlider = MakeBar("Bar", &meter->transform(), UiPlace::Stretch(),
                                          UiPalette::kShade, UiPalette::kPaper);
    // Switched off separately from the HUD, so showing the HUD does not bring up the meter; it
    // needs its own activation through immortalModeTimeCountView.
    meter->gameObject().SetActive(false);

    root->gameObject().SetActive(false);
    return hud;
}

ReviveViewController* BuildReviveView(engine::Transform* parent) {
    engine::RectTransform* root = StretchedView("ReviveView", parent);
    // Lets the shade reach the screen's real edges instead of stopping at the safe area.
    root->ignoreSafeArea = true;
    auto* revive = root->gameObject().AddComponent<ReviveViewController>();
    engine::Transform* view = &root->transform();

    // As a raycast target the shade keeps presses from reaching what lies under this view. It is
    // made before the count and the buttons so that they sit on top of it.
    MakeImage("Shade", view, UiPlace::Stretch(), UiPalette::kShade)->raycastTarget = true;
    // The count and the revive button wait on opposite sides. 500 out less half of 280 puts the
    // near edge 360 from the centre, so both are hidden only while the view is at most 720 wide; a
    // wider box needs a larger offset.
    revive->reviveCountTxt =
        MakeText("ReviveCount", view, UiPlace::At(kCentre, {-500.0f, 200.0f}, {280.0f, 260.0f}),
                 "5", 220.0f, UiPalette::kPaper);
    revive->reviveButtonTrans =
        MakeTextButton("ReviveButton", view,
                       UiPlace::At(kCentre, {500.0f, -80.0f}, {280.0f, 120.0f}), "REVIVE",
                       [revive] { revive->ReviveBtn(); })
            ->gameObject()
            .GetComponent<engine::RectTransform>();
    revive->closeReviveViewButtonTrans = MakeIconButton(
        "CloseReviveViewButton", view, UiPlace::At(kCentre, {0.0f, -280.0f}, {130.0f, 130.0f}),
        Icon::Close, UiPalette::kInk, [revive] { revive->CloseReviveViewBtn(); });
    // Parked in its final place at scale zero, so it is brought in by scaling, not by moving.
    revive->closeReviveViewButtonTrans->transform().SetLocalScale(glm::vec3(0.0f));

    root->gameObject().SetActive(false);
    return revive;
}

// A prompt under the headlines, grown from nothing when it is the one shown.
engine::RectTransform* Prompt(const char* name, engine::Transform* view, const char* text) {
    // Both prompts take this same spot, so only one of them may be scaled up at a time.
    engine::Text* prompt =
        MakeText(name, view, UiPlace::At(kCentre, {0.0f, -120.0f}, {640.0f, 90.0f}), text, 48.0f,
                 UiPalette::kPaper);
    prompt->transform().SetLocalScale(glm::vec3(0.0f));
    return prompt->rectTransform();
}

EndGameViewController* BuildEndGameView(engine::Transform* parent) {
    engine::RectTransform* root = StretchedView("EndGameView", parent);
    root->ignoreSafeArea = true;
    auto* end = root->gameObject().AddComponent<EndGameViewController>();
    engine::Transform* view = &root->transform();

    // The shade lets presses through: a press anywhere but on a button continues.
    MakeImage("Shade", view, UiPlace::Stretch(), UiPalette::kShade);
    end->levelResultTxt =
        MakeText("LevelResult", view, UiPlace::At(kCentre, {-700.0f, 260.0f}, {680.0f, 120.0f}), "",
                 54.0f, UiPalette::kPaper);
    end->nextLevelTxt =
        MakeText("NextLevel", view, UiPlace::At(kCentre, {700.0f, 140.0f}, {680.0f, 90.0f}), "",
                 50.0f, UiPalette::kPaper);
    end->tapToNextLevelTextTrans = Prompt("TapToNextLevel", view, "TAP FOR NEXT LEVEL");
    end->tapToReplayTextTrans = Prompt("TapToReplay", view, "TAP TO REPLAY");

    const glm::vec2 box{150.0f, 150.0f};
    end->homeButtonViewTrans =
        MakeIconButton("HomeButton", view, UiPlace::At({0.0f, 0.0f}, {-150.0f, 60.0f}, box),
                       Icon::Home, UiPalette::kAccent, [end] { end->HomeBtn(); });
    end->nativeShareButtonViewTrans =
        MakeIconButton("NativeShareButton", view, UiPlace::At({1.0f, 0.0f}, {150.0f, 60.0f}, box),
                       Icon::Share, UiPalette::kInk, [end] { end->NativeShareBtn(); });
    engine::Button* shareRun = MakeTextButton(
        "ShareRunButton", view, UiPlace::At(kCentre, kShareRunPosition, kShareRunBox),
        EndGameViewController::kShareRunCaption, [end] { end->ShareRunBtn(); });
    end->shareRunButtonTrans = shareRun->gameObject().GetComponent<engine::RectTransform>();
    end->shareRunButtonTrans->transform().SetLocalScale(glm::vec3(0.0f));
    end->shareRunCaptionTxt = shareRun->gameObject().GetComponentInChildren<engine::Text>();
    end->shareRunCaptionTxt->bestFit = true;
    end->shareRunCaptionTxt->minFontSize = 28.0f;
    // The caption keeps clear of the pill's round ends.
    end->shareRunCaptionTxt->rectTransform()->SetSizeDelta({-0.5f * kShareRunBox.y, 0.0f});

    root->gameObject().SetActive(false);
    return end;
}

// A text of the watch card, on its left, `top` down from the card's top edge.
engine::Text* WatchText(const char* name, engine::Transform* card, float top, float height,
                        float size, engine::Color color) {
    engine::Text* text = MakeText(
        name, card, UiPlace::At({0.0f, 1.0f}, {kWatchInset, -top}, {kWatchTextWidth, height}), "",
        size, color);
    text->alignment = engine::TextAnchor::MiddleLeft;
    text->bestFit = true;
    text->minFontSize = 0.6f * size;
    return text;
}

WatchViewController* BuildWatchView(engine::Transform* parent) {
    engine::RectTransform* root = StretchedView("WatchView", parent);
    auto* watch = root->gameObject().AddComponent<WatchViewController>();
    engine::Image* card =
        MakeImage("Card", &root->transform(),
                  UiPlace::At({0.5f, 0.0f}, {0.0f, WatchViewController::kParkedY}, kWatchCard),
                  UiPalette::kPaper, 40.0f);
    card->raycastTarget = true;
    auto* tap = card->gameObject().AddComponent<engine::Button>();
    tap->targetGraphic = card;
    tap->onClick.push_back([watch] { watch->CardBtn(); });
    watch->cardButton = tap;
    watch->cardTrans = card->rectTransform();
    engine::Transform* face = &card->transform();
    // A usual caption takes one line; a long name takes a second before it shrinks.
    watch->captionTxt = WatchText("Caption", face, 20.0f, 92.0f, 36.0f, UiPalette::kInk);
    watch->captionTxt->wrap = true;
    watch->statusTxt = WatchText("Status", face, 118.0f, 52.0f, 36.0f, UiPalette::kInk);
    watch->hintTxt = WatchText("Hint", face, 174.0f, 40.0f, 28.0f, WatchViewController::kQuietInk);
    watch->hintTxt->SetText("Tap to go home");
    MakeIconButton("CloseButton", face,
                   UiPlace::At({1.0f, 0.5f}, {-kWatchInset + 0.1f * kWatchCloseBox, 0.0f},
                               glm::vec2(kWatchCloseBox)),
                   Icon::Close, UiPalette::kAccent, [watch] { watch->CloseBtn(); });
    root->gameObject().SetActive(false);
    return watch;
}

}  // namespace

IngameViewController* BuildIngameView(engine::Transform* parent) {
    engine::RectTransform* root = StretchedView("IngameView", parent);
    auto* host = root->gameObject().AddComponent<IngameViewController>();
    engine::Transform* view = &root->transform();
    host->playingViewControl = BuildHud(view);
    host->reviveViewControl = BuildReviveView(view);
    host->endGameViewControl = BuildEndGameView(view);
    host->watchViewControl = BuildWatchView(view);
    root->gameObject().SetActive(false);
    return host;
}

}  // namespace brimtol
