#include "content/scenes/leaderboard_view_layout.h"

#include "content/scenes/ui_factory.h"
#include "engine/ui/input_field.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/vertical_layout_group.h"
#include "screens/passing_note.h"
#include "services/leaderboard_item_controller.h"

namespace brimtol {

namespace {

using engine::TextAnchor;

// The card is dark so that four of the five rank colours read on it; the fifth, blue,
// reads on its row's own backing (LeaderboardItemController). It keeps its width and
// takes the height the window gives, less a margin, so taller phones show more rows.
constexpr float kCardWidth = 660.0f;
// Taken off at the top and again at the bottom: a parent 1280 high gives a card of 1280 - 200 =
// 1080. The list then gets 1080 - 300 = 780, room for seven whole rows (7 x 92 + 6 x 8 = 692),
// while eight would need 792.
constexpr float kCardMargin = 100.0f;
constexpr engine::Color kCard = UiPalette::kInk;
constexpr engine::Color kRowPlate{0.18f, 0.18f, 0.3f, 1.0f};
constexpr engine::Color kOwnPlate{1.0f, 0.93f, 0.8f, 1.0f};
constexpr engine::Color kFieldBox{0.93f, 0.93f, 0.96f, 1.0f};
constexpr engine::Color kMessage{1.0f, 0.45f, 0.5f, 1.0f};
constexpr engine::Color kFaintInk = UiPalette::kInk.WithAlpha(0.55f);
constexpr engine::Color kFaintPaper = UiPalette::kPaper.WithAlpha(0.75f);

// The header: the title on the left, the close button in the top-right corner beside it.
constexpr float kHeaderTop = 24.0f;
constexpr float kHeaderHeight = 110.0f;
constexpr float kInset = 20.0f;
constexpr float kCloseBox = 110.0f;
// Below the header the board's list, then the player's own line at the bottom.
constexpr float kListTop = kHeaderTop + kHeaderHeight + 16.0f;
constexpr float kOwnLineHeight = 100.0f;
constexpr float kOwnLineBottom = 24.0f;
constexpr float kListBottom = kOwnLineBottom + kOwnLineHeight + 26.0f;
constexpr float kRowHeight = 92.0f;
constexpr float kRowSpacing = 8.0f;
// A row across the list's width: rank and name from the left, the level at the right. The
// two boxes never meet; a long name shrinks and is then cut at its box, a long level shrinks
// (a ten-digit level still fits at the floor).
constexpr float kTextInset = 20.0f;
constexpr float kNameWidth = 310.0f;
constexpr float kLevelWidth = 250.0f;
constexpr float kNameSize = 44.0f;
constexpr float kNameFloor = 26.0f;
constexpr float kLevelSize = 40.0f;
constexpr float kLevelFloor = 16.0f;
static_assert(kTextInset + kNameWidth < kCardWidth - 2.0f * kInset - kTextInset - kLevelWidth,
              "a row's name and level boxes leave a gap between them");
// The board's note lies over the foot of the list, just above the player's own line.
constexpr glm::vec2 kNoteBox{kCardWidth - 4.0f * kInset, 76.0f};
constexpr float kNoteBottom = kListBottom + 12.0f;

engine::Text* FittedText(const char* name, engine::Transform* parent, const UiPlace& place,
                         float size, float floor, TextAnchor alignment, engine::Color color) {
    // The text starts empty: fixed labels set theirs on the returned pointer, the others wait for
    // the controller. Best fit shrinks from size and stops at floor, so a text still too long at
    // the floor needs clipping or wrapping to stay in its box.
    engine::Text* text = MakeText(name, parent, place, "", size, color);
    text->alignment = alignment;
    text->bestFit = true;
    text->minFontSize = floor;
    return text;
}

// A rank-and-name text and a level text on the row `line`.
void RowTexts(engine::Transform* line, engine::Color color, engine::Text*& nameText,
              engine::Text*& levelText) {
    // The anchors span the row's height, so a height of 0 means exactly as tall as the row; that
    // lets one layout serve both the 92 high list rows and the 100 high own line. With the pivot
    // on the left edge, the position is simply the inset.
    const UiPlace name{.anchorMin = {0.0f, 0.0f},
                       .anchorMax = {0.0f, 1.0f},
                       .pivot = {0.0f, 0.5f},
                       .position = {kTextInset, 0.0f},
                       .size = {kNameWidth, 0.0f}};
    nameText = FittedText("Name", line, name, kNameSize, kNameFloor, TextAnchor::MiddleLeft, color);
    // Best fit gives up at the floor size; without the clip a longer name would run on into the
    // level box.
    nameText->clipToRect = true;
    // Mirrors the name box: anchor and pivot are on the right edge, hence the negative inset.
    const UiPlace level{.anchorMin = {1.0f, 0.0f},
                        .anchorMax = {1.0f, 1.0f},
                        .pivot = {1.0f, 0.5f},
                        .position = {-kTextInset, 0.0f},
                        .size = {kLevelWidth, 0.0f}};
    levelText =
        FittedText("Level", line, level, kLevelSize, kLevelFloor, TextAnchor::MiddleRight, color);
}

// A row on its backing, which takes a tap; the content's layout group places it.
engine::Prefab RowPrefab(PassingNote* note) {
    return [note] {
        const UiPlace place{
            .anchorMin = {0.0f, 1.0f}, .anchorMax = {1.0f, 1.0f}, .size = {0.0f, kRowHeight}};
        engine::Image* plate = MakeImage("Row", nullptr, place, kRowPlate, 20.0f);
        plate->raycastTarget = true;
        auto* item = plate->gameObject().AddComponent<LeaderboardItemController>();
        item->plateImg = plate;
        item->watchNote = note;
        auto* tap = plate->gameObject().AddComponent<engine::Button>();
        tap->targetGraphic = plate;
        tap->onClick.push_back([item] { item->WatchBtn(); });
        RowTexts(&plate->transform(), UiPalette::kPaper, item->usernameTxt, item->levelTxt);
        return &plate->gameObject();
    };
}

// The line the board says for a while when a tapped row has no run to watch.
PassingNote* BuildBoardNote(engine::Transform* panel) {
    engine::RectTransform* root =
        MakeRect("WatchNote", panel, UiPlace::At({0.5f, 0.0f}, {0.0f, kNoteBottom}, kNoteBox));
    auto* note = root->gameObject().AddComponent<PassingNote>();
    engine::Image* plate =
        MakeImage("Plate", &root->transform(), UiPlace::Stretch(), UiPalette::kAccent, 24.0f);
    UiPlace inside = UiPlace::Stretch();
    inside.size = {-2.0f * kTextInset, 0.0f};
    note->lineTxt = FittedText("Line", &plate->transform(), inside, 38.0f, 22.0f,
                               TextAnchor::MiddleCenter, UiPalette::kPaper);
    note->plate = &plate->gameObject();
    note->plate->SetActive(false);
    return note;
}

engine::GameObject* BuildNoInternetPanel(engine::Transform* card) {
    engine::RectTransform* panel = MakeRect("NoInternet", card, UiPlace::Stretch());
    FittedText("Title", &panel->transform(),
               UiPlace::At(glm::vec2(0.5f), {0.0f, 60.0f}, {580.0f, 90.0f}), 56.0f, 30.0f,
               TextAnchor::MiddleCenter, UiPalette::kPaper)
        ->SetText("NO CONNECTION");
    engine::Text* hint = FittedText("Hint", &panel->transform(),
                                    UiPlace::At(glm::vec2(0.5f), {0.0f, -50.0f}, {560.0f, 120.0f}),
                                    36.0f, 20.0f, TextAnchor::MiddleCenter, kFaintPaper);
    // Wrapping lets the sentence use several lines of the 120 high box instead of shrinking to fit
    // on one.
    hint->wrap = true;
    hint->SetText("The leaderboard needs the internet. Try again later.");
    panel->gameObject().SetActive(false);
    return &panel->gameObject();
}

engine::InputField* BuildNameField(LeaderboardViewController* screen, engine::Transform* parent) {
    engine::Image* box =
        MakeImage("NameField", parent, UiPlace::At(glm::vec2(0.5f), {0.0f, 0.0f}, {560.0f, 110.0f}),
                  kFieldBox, 24.0f);
    // An image made here lets presses through by default, and the field needs them to be selected.
    box->raycastTarget = true;
    auto* field = box->gameObject().AddComponent<engine::InputField>();
    field->targetGraphic = box;
    field->characterLimit = 20;
    // Enter confirms, as the button does.
    field->onSubmit.push_back([screen] { screen->ConfirmBtn(); });
    UiPlace inside = UiPlace::Stretch();
    // Takes 24 off either side of the box, 560 - 48 = 512. The typed text and the placeholder
    // share this place and the same sizes, so the hint stands where the typing will appear.
    inside.size = {-48.0f, 0.0f};
    field->textComponent = FittedText("Text", &box->transform(), inside, 48.0f, 24.0f,
                                      TextAnchor::MiddleLeft, UiPalette::kInk);
    field->placeholder = FittedText("Placeholder", &box->transform(), inside, 48.0f, 24.0f,
                                    TextAnchor::MiddleLeft, kFaintInk);
    field->placeholder->SetText("Your name");
    return field;
}

void BuildNamePanel(LeaderboardViewController* screen, engine::Transform* card) {
    engine::RectTransform* panel = MakeRect("SetUsername", card, UiPlace::Stretch());
    FittedText("Prompt", &panel->transform(),
               UiPlace::At(glm::vec2(0.5f), {0.0f, 140.0f}, {580.0f, 90.0f}), 52.0f, 30.0f,
               TextAnchor::MiddleCenter, UiPalette::kPaper)
        ->SetText("CHOOSE YOUR NAME");
    screen->usernameInputField = BuildNameField(screen, &panel->transform());
    // Left empty, so nothing shows in the space between the field, which ends at -55, and the
    // button, which starts at -190, until the controller sets a message.
    screen->errorTxt = FittedText("Message", &panel->transform(),
                                  UiPlace::At(glm::vec2(0.5f), {0.0f, -120.0f}, {580.0f, 90.0f}),
                                  34.0f, 20.0f, TextAnchor::MiddleCenter, kMessage);
    screen->errorTxt->wrap = true;
    MakeTextButton("Confirm", &panel->transform(),
                   UiPlace::At(glm::vec2(0.5f), {0.0f, -250.0f}, {360.0f, 120.0f}), "OK",
                   [screen] { screen->ConfirmBtn(); });
    panel->gameObject().SetActive(false);
    screen->setUsernameView = &panel->gameObject();
}

PassingNote* BuildBoardPanel(LeaderboardViewController* screen, engine::Transform* card) {
    engine::RectTransform* panel = MakeRect("Board", card, UiPlace::Stretch());
    UiPlace viewportPlace = UiPlace::Stretch();
    viewportPlace.position = {0.0f, 0.5f * (kListBottom - kListTop)};
    viewportPlace.size = {-2.0f * kInset, -(kListTop + kListBottom)};
    engine::RectTransform* viewport = MakeRect("Viewport", &panel->transform(), viewportPlace);
    auto* scroll = viewport->gameObject().AddComponent<engine::ScrollRect>();
    const UiPlace contentPlace{.anchorMin = {0.0f, 1.0f},
                               .anchorMax = {1.0f, 1.0f},
                               .pivot = {0.5f, 1.0f},
                               .size = {0.0f, 0.0f}};
    screen->contentTrans = MakeRect("Content", &viewport->transform(), contentPlace);
    screen->contentTrans->gameObject().AddComponent<engine::VerticalLayoutGroup>()->spacing =
        kRowSpacing;
    scroll->content = screen->contentTrans;

    engine::Image* ownLine = MakeImage("OwnLine", &panel->transform(),
                                       UiPlace::At({0.5f, 0.0f}, {0.0f, kOwnLineBottom},
                                                   {kCardWidth - 2.0f * kInset, kOwnLineHeight}),
                                       kOwnPlate, 20.0f);
    RowTexts(&ownLine->transform(), UiPalette::kInk, screen->localUsernameTxt,
             screen->localLevelTxt);
    PassingNote* note = BuildBoardNote(&panel->transform());
    panel->gameObject().SetActive(false);
    screen->leaderboardView = &panel->gameObject();
    return note;
}

engine::Image* BuildCard(LeaderboardViewController* screen, engine::Transform* root) {
    const UiPlace place{.anchorMin = {0.5f, 0.0f},
                        .anchorMax = {0.5f, 1.0f},
                        .size = {kCardWidth, -2.0f * kCardMargin}};
    engine::Image* card = MakeImage("Card", root, place, kCard, 36.0f);
    // The title ends well short of the close button's box.
    const float titleLeft = 2.0f * kInset;
    // The title runs from 40 to 660 - 20 - 110 - 40 = 490 and the close box from 530 to 640, which
    // leaves 40 between them.
    const float titleRight = kCardWidth - kInset - kCloseBox - 2.0f * kInset;
    FittedText("Title", &card->transform(),
               UiPlace::At({0.0f, 1.0f}, {titleLeft, -kHeaderTop},
                           {titleRight - titleLeft, kHeaderHeight}),
               60.0f, 36.0f, TextAnchor::MiddleLeft, UiPalette::kPaper)
        ->SetText("LEADERBOARD");
    MakeIconButton("Close", &card->transform(),
                   UiPlace::At({1.0f, 1.0f}, {-kInset, -kHeaderTop}, glm::vec2(kCloseBox)),
                   Icon::Close, UiPalette::kAccent, [screen] { screen->CloseBtn(); });
    return card;
}

}  // namespace

LeaderboardViewController* BuildLeaderboardView(engine::Transform* parent) {
    engine::RectTransform* root = MakeRect("LeaderboardView", parent, UiPlace::Stretch());
    auto* screen = root->gameObject().AddComponent<LeaderboardViewController>();

    // The shade takes every press that misses the card's buttons, so none reaches the
    // home view's play area underneath.
    engine::Image* shade =
        MakeImage("Shade", &root->transform(), UiPlace::Stretch(), UiPalette::kShade);
    shade->raycastTarget = true;
    shade->gameObject().AddComponent<engine::Button>();
    engine::Transform* card = &BuildCard(screen, &root->transform())->transform();
    screen->noInternetConectionView = BuildNoInternetPanel(card);
    BuildNamePanel(screen, card);
    screen->leaderboardItemControlPrefab = RowPrefab(BuildBoardPanel(screen, card));
    root->gameObject().SetActive(false);
    return screen;
}

}  // namespace brimtol
