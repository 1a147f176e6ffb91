/*
 * Measures the leaderboard screen as it is laid out: the contrast of its texts, and whether texts,
 * panels and buttons stay inside the card and clear of one another at several window shapes. The
 * fixture seeds a real service, stores a player name, opens the screen and waits for the rows, so
 * its tests start from a finished board. A shape test then sets the canvas area, steps a frame and
 * reads the rectangles afresh, in that order. The last test does without the fixture and sends key
 * events to the name field.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/input/keyboard.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "layout_probe.h"
#include "leaderboard_world.h"

namespace brimtol::test {
namespace {

constexpr const char* kNameKey = "BRIMTOL_SAVED_USER_NAME";
// The first answers a name that breaks the pattern, the second a name already on the board. The
// name field test picks the first by index, so the order matters.
constexpr const char* kMessages[] = {"Please Choose A Different Username !",
                                     "The Username Already Exists !"};
// Half a second of frames: the last of twenty rows, 0.05 s apart, is in by then.
constexpr int kRowFrames = 70;

// The board the tests show: the longest level there is and a long name on top, a saved
// player in fifth place, twenty rows in all.
std::vector<std::pair<std::string, int>> LongBoard() {
    std::vector<std::pair<std::string, int>> board = {{"Maximilian Longname", 2147483647},
                                                      {"Wolfgang Wellington", 123456},
                                                      {"Bob", 99999},
                                                      {"Cid.Wright", 4321},
                                                      {"Dee", 1234}};
    // Pads the five entries to twenty. The size is read before the row is added, so the levels run
    // from 200 - 5 = 195 for "RowA" to 200 - 19 = 181 for "RowO", below Dee's 1234, which keeps
    // Dee fifth.
    for (char c = 'A'; board.size() < 20; ++c) {
        board.emplace_back(std::string("Row") + c, 200 - static_cast<int>(board.size()));
    }
    return board;
}

// The window shapes of common phones and tablets, from tall to wide.
const struct Shape {
    const char* name;
    // The height stays 960 and the width carries the ratio: 960 * 9 / 19.5 is about 443.
    glm::vec2 pixels;
} kShapes[] = {{"9:16", {540, 960}}, {"9:19.5", {443, 960}}, {"3:4", {720, 960}}};

// Puts the canvas area back as a new canvas finds it.
struct WindowArea {
    // The area is set through a static call, not on one canvas, so without this a shape would
    // carry over into the next test.
    ~WindowArea() { engine::Canvas::SetWindowArea({0, 0}, {540, 960}); }
};

// The board with its rows in, shown through the real service.
class LeaderboardLayoutTest : public ::testing::Test {
  protected:
    void SetUp() override {
        world.Seed(LongBoard());
        // Stored before Open(): a player with a saved name gets the board, one without gets the
        // name panel.
        world.store().SetString(kNameKey, "Dee");
        world.Open();
        ASSERT_TRUE(world.Await([&] { return world.ShownRows().size() == 20; }));
        world.Step(kRowFrames);
    }

    LeaderboardViewController& screen() { return world.screen(); }
    const engine::Transform& root() { return screen().transform(); }

    LeaderboardWorld world;
    // Declared after the world, so it is destroyed first and the area is back before the world
    // goes.
    WindowArea restore;
};

TEST_F(LeaderboardLayoutTest, RankColoursAndMessagesReadAgainstWhatIsBehindThem) {
    std::vector<std::pair<std::string, const engine::Text*>> texts;
    const auto rows = world.ShownRows();
    // Six rows take in the five ranks with colours of their own and one in the plain colour.
    for (std::size_t i = 0; i < 6; ++i) {
        texts.emplace_back("rank " + std::to_string(i + 1) + " name", rows[i]->usernameTxt);
        texts.emplace_back("rank " + std::to_string(i + 1) + " level", rows[i]->levelTxt);
    }
    texts.emplace_back("own line", screen().localUsernameTxt);
    texts.emplace_back("own level", screen().localLevelTxt);
    texts.emplace_back("message", screen().errorTxt);
    texts.emplace_back("placeholder", screen().usernameInputField->placeholder);
    for (const char* name : {"Title", "Prompt", "Hint"}) {
        texts.emplace_back(name, Find<engine::Text>(root(), name));
    }
    for (const auto& [what, text] : texts) {
        ASSERT_NE(text, nullptr) << what;
        EXPECT_GE(ContrastOf(*text), 3.0f) << what;
    }
    // The ranks keep their own colours; the backing is what changes.
    EXPECT_EQ(rows[1]->usernameTxt->color(),
              (engine::Color{1.0f, 235.0f / 255.0f, 4.0f / 255.0f, 1.0f}));
}

TEST_F(LeaderboardLayoutTest, NothingOverlapsAtEachWindowShape) {
    const auto* card = Find<engine::Image>(root(), "Card");
    const auto* title = Find<engine::Text>(root(), "Title");
    const auto* close = Find<engine::Image>(FindByName(root(), "Close")->transform(), "Face");
    const auto* viewport = Find<engine::RectTransform>(root(), "Viewport");
    const auto* ownLine = Find<engine::Image>(root(), "OwnLine");
    ASSERT_TRUE(card && title && close && viewport && ownLine);
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(shape.name);
        engine::Canvas::SetWindowArea({0, 0}, shape.pixels);
        world.Step();
        const Rect cardRect = RectOf(*card);
        EXPECT_TRUE(Inside(cardRect, engine::Canvas::main()->FullRect()));
        EXPECT_TRUE(Inside(InkRect(*title), RectOf(*title)));
        EXPECT_FALSE(Overlap(RectOf(*title), RectOf(*close)));
        for (const Rect& below : {RectOf(*viewport), RectOf(*ownLine)}) {
            EXPECT_TRUE(Inside(below, cardRect));
            EXPECT_FALSE(Overlap(below, RectOf(*title)));
            EXPECT_FALSE(Overlap(below, RectOf(*close)));
        }
        EXPECT_FALSE(Overlap(RectOf(*viewport), RectOf(*ownLine)));

        std::vector<std::pair<const engine::Text*, const engine::Text*>> lines = {
            {screen().localUsernameTxt, screen().localLevelTxt}};
        for (const LeaderboardItemController* row : world.ShownRows()) {
            lines.emplace_back(row->usernameTxt, row->levelTxt);
        }
        for (const auto& [name, level] : lines) {
            SCOPED_TRACE(name->text() + " / " + level->text());
            // The name's parent is the line that holds both texts, so its rectangle bounds the
            // level too.
            const Rect line = RectOf(
                *name->transform().Parent()->gameObject().GetComponent<engine::RectTransform>());
            EXPECT_TRUE(Inside(InkRect(*name), line));
            EXPECT_TRUE(Inside(InkRect(*level), line));
            // The top row is the hard case: "1. Maximilian Longname" and "Level: 2147483647" have
            // to fit side by side even in the window 443 wide.
            EXPECT_FALSE(Overlap(InkRect(*name), InkRect(*level)))
                << ::testing::PrintToString(InkRect(*name)) << " "
                << ::testing::PrintToString(InkRect(*level));
        }
    }
}

TEST_F(LeaderboardLayoutTest, TheNameAndNoConnectionPanelsKeepApartAtEachWindowShape) {
    // The fixture has left the board open. The two panels are switched on together to be measured
    // in one pass; they are compared with the card and the header, not with each other.
    screen().leaderboardView->SetActive(false);
    screen().setUsernameView->SetActive(true);
    screen().noInternetConectionView->SetActive(true);
    const engine::Transform& namePanel = screen().setUsernameView->transform();
    const engine::Transform& noInternet = screen().noInternetConectionView->transform();
    for (const Shape& shape : kShapes) {
        for (const char* message : kMessages) {
            SCOPED_TRACE(std::string(shape.name) + ", " + message);
            engine::Canvas::SetWindowArea({0, 0}, shape.pixels);
            screen().errorTxt->SetText(message);
            world.Step();
            const Rect card = RectOf(*Find<engine::Image>(root(), "Card"));
            // The header spans the card's width down to the title's and the button's bottom.
            const Rect title = RectOf(*Find<engine::Text>(root(), "Title"));
            const Rect close = RectOf(*Find<engine::RectTransform>(root(), "Close"));
            // The lower of the two bottoms is the smaller min.y. With a card top at 400, a title
            // bottom at 320 and a button bottom at 310, the header starts at 310 and is 90 high.
            const float headerBottom = std::min(title.min.y, close.min.y);
            const Rect header{{card.min.x, headerBottom},
                              {card.size.x, card.Max().y - headerBottom}};
            const Rect pieces[] = {
                InkRect(*Find<engine::Text>(namePanel, "Prompt")),
                RectOf(*screen().usernameInputField), InkRect(*screen().errorTxt),
                RectOf(*FindByName(namePanel, "Confirm")->GetComponent<engine::Image>())};
            for (std::size_t i = 0; i < std::size(pieces); ++i) {
                EXPECT_TRUE(Inside(pieces[i], card)) << i;
                EXPECT_FALSE(Overlap(pieces[i], header)) << i;
                // Starting at i + 1 compares a pair once and never a piece with itself: four
                // pieces make six pairs.
                for (std::size_t j = i + 1; j < std::size(pieces); ++j) {
                    EXPECT_FALSE(Overlap(pieces[i], pieces[j])) << i << " and " << j;
                }
            }
            EXPECT_TRUE(Inside(InkRect(*screen().errorTxt), RectOf(*screen().errorTxt)));
            // Searched from the panel, since the screen's header has a "Title" of its own.
            const Rect sorry = InkRect(*Find<engine::Text>(noInternet, "Title"));
            const Rect hint = InkRect(*Find<engine::Text>(noInternet, "Hint"));
            EXPECT_FALSE(Overlap(sorry, hint));
            EXPECT_TRUE(Inside(sorry, card) && Inside(hint, card));
            EXPECT_FALSE(Overlap(sorry, header) || Overlap(hint, header));
        }
    }
}

TEST(LeaderboardNameFieldTest, EnterConfirmsTheNameAsTheButtonDoes) {
    LeaderboardWorld world;
    LeaderboardViewController& screen = world.screen();
    world.Open();
    ASSERT_TRUE(world.Await([&] { return screen.setUsernameView->activeSelf(); }));
    engine::EventSystem::Current().SetSelected(screen.usernameInputField);

    // A single letter is too short for the pattern. That refusal needs no reply from the service,
    // so one frame is enough to show the message.
    engine::KeyboardQueue::QueueText("A");
    engine::KeyboardQueue::QueueKey(engine::KeyboardEvent::Kind::Submit);
    world.Step();
    EXPECT_TRUE(screen.errorTxt->gameObject().activeSelf());
    EXPECT_EQ(screen.errorTxt->text(), kMessages[0]);

    // Typed at the start and at the end around the refused "A".
    engine::KeyboardQueue::QueueKey(engine::KeyboardEvent::Kind::CaretHome);
    engine::KeyboardQueue::QueueText("B");
    engine::KeyboardQueue::QueueKey(engine::KeyboardEvent::Kind::CaretEnd);
    engine::KeyboardQueue::QueueText("o");
    engine::KeyboardQueue::QueueKey(engine::KeyboardEvent::Kind::Submit);
    world.Step();
    // The refusal leaves "A" in the field: B at the start makes "BA", o at the end "BAo". Had the
    // first caret key done nothing, the text would be "ABo".
    EXPECT_EQ(screen.usernameInputField->text(), "BAo");
    ASSERT_TRUE(world.Await([&] { return screen.leaderboardView->activeSelf(); }));
    EXPECT_EQ(world.StoredName(), "BAo");
    // No level has been stored, so the name goes up with level 0.
    EXPECT_TRUE(world.Await([&] { return world.BoardHolds("BAo|0"); }));
}

}  // namespace
}  // namespace brimtol::test
