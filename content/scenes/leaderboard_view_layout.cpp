#include "content/scenes/leaderboard_view_layout.h"

#include "content/scenes/ui_factory.h"
#include "engine/ui/input_field.h"
#include "engine/ui/scroll_rect.h"
#include "services/leaderboard_item_controller.h"

namespace brimtol {

namespace {

constexpr glm::vec2 kCard{660.0f, 1060.0f};
constexpr float kRowHeight = 96.0f;
constexpr engine::Color kMessage{0.85f, 0.1f, 0.15f, 1.0f};
constexpr engine::Color kFaint{0.11f, 0.11f, 0.2f, 0.45f};

engine::Text* AlignedText(const char* name, engine::Transform* parent, const UiPlace& place,
                          float size, engine::TextAnchor alignment,
                          engine::Color color = UiPalette::kInk) {
    engine::Text* text = MakeText(name, parent, place, "", size, color);
    text->alignment = alignment;
    return text;
}

// A row: rank and name on the left, level on the right, across the content's width.
engine::Prefab RowPrefab() {
    return [] {
        UiPlace place;
        place.anchorMin = {0.0f, 1.0f};
        place.anchorMax = {1.0f, 1.0f};
        place.size = {0.0f, kRowHeight};
        engine::RectTransform* row = MakeRect("Row", nullptr, place);
        auto* item = row->gameObject().AddComponent<LeaderboardItemController>();
        UiPlace left = UiPlace::Stretch();
        left.anchorMax = {0.68f, 1.0f};
        left.position = {20.0f, 0.0f};
        item->usernameTxt =
            AlignedText("Name", &row->transform(), left, 44.0f, engine::TextAnchor::MiddleLeft);
        UiPlace right = UiPlace::Stretch();
        right.anchorMin = {0.68f, 0.0f};
        right.position = {-20.0f, 0.0f};
        item->levelTxt =
            AlignedText("Level", &row->transform(), right, 40.0f, engine::TextAnchor::MiddleRight);
        return &row->gameObject();
    };
}

engine::GameObject* BuildNoInternetPanel(engine::Transform* card) {
    engine::RectTransform* panel = MakeRect("NoInternet", card, UiPlace::Stretch());
    MakeText("Title", &panel->transform(),
             UiPlace::At(glm::vec2(0.5f), {0.0f, 60.0f}, {600.0f, 90.0f}), "NO CONNECTION", 56.0f,
             UiPalette::kInk);
    engine::Text* hint = MakeText(
        "Hint", &panel->transform(), UiPlace::At(glm::vec2(0.5f), {0.0f, -40.0f}, {560.0f, 120.0f}),
        "The leaderboard needs the internet. Try again later.", 36.0f, kFaint);
    hint->wrap = true;
    panel->gameObject().SetActive(false);
    return &panel->gameObject();
}

engine::InputField* BuildNameField(engine::Transform* parent) {
    engine::Image* box = MakeImage("NameField", parent,
                                   UiPlace::At(glm::vec2(0.5f), {0.0f, 60.0f}, {560.0f, 110.0f}),
                                   {0.93f, 0.93f, 0.96f, 1.0f}, 24.0f);
    box->raycastTarget = true;
    auto* field = box->gameObject().AddComponent<engine::InputField>();
    field->targetGraphic = box;
    field->characterLimit = 20;
    UiPlace inside = UiPlace::Stretch();
    inside.size = {-48.0f, 0.0f};
    field->textComponent =
        AlignedText("Text", &box->transform(), inside, 48.0f, engine::TextAnchor::MiddleLeft);
    field->placeholder = AlignedText("Placeholder", &box->transform(), inside, 48.0f,
                                     engine::TextAnchor::MiddleLeft, kFaint);
    field->placeholder->SetText("Your name");
    return field;
}

void BuildNamePanel(LeaderboardViewController* screen, engine::Transform* card) {
    engine::RectTransform* panel = MakeRect("SetUsername", card, UiPlace::Stretch());
    MakeText("Prompt", &panel->transform(),
             UiPlace::At(glm::vec2(0.5f), {0.0f, 200.0f}, {600.0f, 90.0f}), "CHOOSE YOUR NAME",
             52.0f, UiPalette::kInk);
    screen->usernameInputField = BuildNameField(&panel->transform());
    screen->errorTxt = MakeText("Message", &panel->transform(),
                                UiPlace::At(glm::vec2(0.5f), {0.0f, -50.0f}, {600.0f, 80.0f}), "",
                                34.0f, kMessage);
    screen->errorTxt->wrap = true;
    MakeTextButton("Confirm", &panel->transform(),
                   UiPlace::At(glm::vec2(0.5f), {0.0f, -180.0f}, {360.0f, 120.0f}), "OK",
                   [screen] { screen->ConfirmBtn(); });
    panel->gameObject().SetActive(false);
    screen->setUsernameView = &panel->gameObject();
}

void BuildBoardPanel(LeaderboardViewController* screen, engine::Transform* card) {
    engine::RectTransform* panel = MakeRect("Board", card, UiPlace::Stretch());
    UiPlace viewportPlace = UiPlace::Stretch();
    viewportPlace.anchorMin = {0.0f, 0.0f};
    viewportPlace.position = {0.0f, 20.0f};
    viewportPlace.size = {-40.0f, -300.0f};
    engine::RectTransform* viewport = MakeRect("Viewport", &panel->transform(), viewportPlace);
    auto* scroll = viewport->gameObject().AddComponent<engine::ScrollRect>();
    UiPlace contentPlace;
    contentPlace.anchorMin = {0.0f, 1.0f};
    contentPlace.anchorMax = {1.0f, 1.0f};
    contentPlace.pivot = {0.5f, 1.0f};
    contentPlace.size = {0.0f, 0.0f};
    screen->contentTrans = MakeRect("Content", &viewport->transform(), contentPlace);
    scroll->content = screen->contentTrans;

    engine::Image* ownLine = MakeImage("OwnLine", &panel->transform(),
                                       UiPlace::At({0.5f, 0.0f}, {0.0f, 40.0f}, {620.0f, 100.0f}),
                                       {1.0f, 0.93f, 0.8f, 1.0f}, 20.0f);
    UiPlace left = UiPlace::Stretch();
    left.anchorMax = {0.68f, 1.0f};
    left.position = {24.0f, 0.0f};
    screen->localUsernameTxt =
        AlignedText("OwnName", &ownLine->transform(), left, 44.0f, engine::TextAnchor::MiddleLeft);
    UiPlace right = UiPlace::Stretch();
    right.anchorMin = {0.68f, 0.0f};
    right.position = {-24.0f, 0.0f};
    screen->localLevelTxt = AlignedText("OwnLevel", &ownLine->transform(), right, 40.0f,
                                        engine::TextAnchor::MiddleRight);
    panel->gameObject().SetActive(false);
    screen->leaderboardView = &panel->gameObject();
}

}  // namespace

LeaderboardViewController* BuildLeaderboardView(engine::Transform* parent) {
    engine::RectTransform* root = MakeRect("LeaderboardView", parent, UiPlace::Stretch());
    auto* screen = root->gameObject().AddComponent<LeaderboardViewController>();
    screen->rowHeight = kRowHeight;
    screen->leaderboardItemControlPrefab = RowPrefab();

    // The shade takes every press that misses the card's buttons, so none reaches the
    // home view's play area underneath.
    engine::Image* shade =
        MakeImage("Shade", &root->transform(), UiPlace::Stretch(), UiPalette::kShade);
    shade->raycastTarget = true;
    shade->gameObject().AddComponent<engine::Button>();
    engine::Image* card =
        MakeImage("Card", &root->transform(), UiPlace::At(glm::vec2(0.5f), {0.0f, 0.0f}, kCard),
                  UiPalette::kPaper, 36.0f);
    MakeText("Title", &card->transform(),
             UiPlace::At({0.5f, 1.0f}, {0.0f, -80.0f}, {520.0f, 100.0f}), "LEADERBOARD", 60.0f,
             UiPalette::kInk);
    MakeIconButton("Close", &card->transform(),
                   UiPlace::At({1.0f, 1.0f}, {-70.0f, -80.0f}, {120.0f, 120.0f}),
                   engine::Icon::Close, UiPalette::kAccent, [screen] { screen->CloseBtn(); });

    screen->noInternetConectionView = BuildNoInternetPanel(&card->transform());
    BuildNamePanel(screen, &card->transform());
    BuildBoardPanel(screen, &card->transform());
    root->gameObject().SetActive(false);
    return screen;
}

}  // namespace brimtol
