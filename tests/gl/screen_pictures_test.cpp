#include <gtest/gtest.h>

#include <GLES3/gl3.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <cstdlib>
#include <utility>

#include "content/scenes/ingame_view_layout.h"
#include "content/scenes/leaderboard_view_layout.h"
#include "content/scenes/ui_factory.h"
#include "engine/core/prefab.h"
#include "engine/render/gl/gl_render_target.h"
#include "engine/render/gl/rgba_image.h"
#include "engine/render/gl/ui_renderer.h"
#include "engine/ui/canvas.h"
#include "screens/end_game_view_controller.h"
#include "screens/passing_note.h"
#include "screens/playing_view_controller.h"
#include "screens/watch_view_controller.h"
#include "services/leaderboard_item_controller.h"
#include "tests/gl/gl_test_support.h"
#include "tests/services/layout_probe.h"

namespace brimtol::test {
namespace {

using engine::RgbaImage;

// The window shapes of common phones and tablets, from tall to wide.
const struct Shape {
    // Names the shape in the trace of a failed check.
    const char* name;
    // Each shape is 960 pixels tall and only the width varies: 960 * 9 / 19.5 is 443.08, cut to
    // 443.
    glm::ivec2 pixels;
} kShapes[] = {{"9:16", {540, 960}}, {"9:19.5", {443, 960}}, {"3:4", {720, 960}}};

// Divides each byte by 255, so 51 becomes 0.2, and sets alpha to 1 whatever the pixel holds.
engine::Color ColorOf(glm::u8vec4 p) {
    return {p.r / 255.0f, p.g / 255.0f, p.b / 255.0f, 1.0f};
}

// Adds up the differences of the three colour channels, from 0 to 765, and ignores alpha. The
// widening to int comes first because a byte difference below zero would wrap. For example (250,
// 10, 0) and (240, 30, 0) are 10 + 20 + 0 = 30 apart.
int Distance(glm::u8vec4 a, glm::u8vec4 b) {
    const glm::ivec3 d = glm::abs(glm::ivec3(a) - glm::ivec3(b));
    return d.r + d.g + d.b;
}

// Keeps a picture for a person to look at when BRIMTOL_SCREEN_PICTURES names a folder.
void Keep(const RgbaImage& image, const std::string& name) {
    const char* folder = std::getenv("BRIMTOL_SCREEN_PICTURES");
    std::string error;
    if (folder != nullptr && !image.WritePng(std::string(folder) + "/" + name + ".png", error)) {
        ADD_FAILURE() << error;
    }
}

// The face of an icon button: the disc that shows and takes the pointer.
Rect Face(const engine::RectTransform& button) {
    return RectOf(*Find<engine::Image>(button.transform(), "Face"));
}

// No two of the named rectangles share more than an edge.
void ExpectApart(const std::vector<std::pair<const char*, Rect>>& parts) {
    for (std::size_t i = 0; i < parts.size(); ++i) {
        for (std::size_t j = i + 1; j < parts.size(); ++j) {
            EXPECT_FALSE(Overlap(parts[i].second, parts[j].second))
                << parts[i].first << " meets " << parts[j].first;
        }
    }
}

// Real views of the game drawn alone, on black, into an offscreen picture of each window shape.
class ScreenPicturesTest : public GlTest {
  protected:
    void SetUp() override {
        GlTest::SetUp();
        // The base SetUp returns here even when it has no window, so the steps that need a GL
        // context must be left out by hand.
        if (window == nullptr) {
            return;
        }
        // The runtime is up before the first game object is created.
        app = std::make_unique<engine::HeadlessApp>();
        renderer = std::make_unique<engine::UiRenderer>();
        canvas = engine::GameObject::Create("Canvas")->AddComponent<engine::Canvas>();
        canvas->referenceResolution = kCanvasReference;
    }

    void TearDown() override {
        // The target and the renderer go before the base fixture's TearDown, as their GL objects
        // need its context. After a setup that stopped early the pointers are empty and reset does
        // nothing.
        target.reset();
        renderer.reset();
        app.reset();
        GlTest::TearDown();
    }

    // The window area is set before the step, so that the step already works with the new size.
    // Each call moves the app on by one step and replaces the last target, which must stay bound
    // until the pixels are read.
    RgbaImage Render(glm::ivec2 size) {
        engine::Canvas::SetWindowArea({0, 0}, glm::vec2(size));
        app->Step();
        target = std::make_unique<engine::GlRenderTarget>(size);
        target->Bind();
        glViewport(0, 0, size.x, size.y);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        renderer->Draw(*canvas, size);
        return RgbaImage::ReadFramebuffer({0, 0, size.x, size.y});
    }

    // The pixel rectangle (x0, y0, x1, y1 from the top left, exclusive ends) of a canvas
    // rectangle, kept on the picture.
    glm::ivec4 Pixels(const Rect& rect, const RgbaImage& image) const {
        // Canvas y grows upwards and picture y downwards, so the top left corner is (min.x,
        // Max().y).
        const glm::vec2 a = canvas->CanvasToScreen({rect.min.x, rect.Max().y});
        const glm::vec2 b = canvas->CanvasToScreen({rect.Max().x, rect.min.y});
        // Rounding goes inwards, up at the start and down at the end, which leaves out pixels the
        // rectangle covers only in part: 10.3 to 20.7 gives columns 11 to 19, with 20 as the
        // exclusive end.
        return {std::clamp(static_cast<int>(std::ceil(a.x)), 0, image.width()),
                std::clamp(static_cast<int>(std::ceil(a.y)), 0, image.height()),
                std::clamp(static_cast<int>(std::floor(b.x)), 0, image.width()),
                std::clamp(static_cast<int>(std::floor(b.y)), 0, image.height())};
    }

    // The columns (first, one past the last) inside `area` where a pixel differs from the
    // backing colour `plain`; first == last when there are none.
    glm::ivec2 InkColumns(const RgbaImage& image, const Rect& area, glm::u8vec4 plain) const {
        const glm::ivec4 box = Pixels(area, image);
        // The pair starts inside out, first column at the right end and last at the left, so that
        // the first inked pixel sets both. In a box from 10 to 50 with ink at 20 and 30 it ends as
        // (20, 31).
        glm::ivec2 columns{box.z, box.x};
        for (int y = box.y; y < box.w; ++y) {
            for (int x = box.x; x < box.z; ++x) {
                // The limit is on the sum of the channels: a pixel 20 off in each still counts as
                // plain, which lets faint edge shading pass.
                if (Distance(image.At(x, y), plain) > 60) {
                    columns = {std::min(columns.x, x), std::max(columns.y, x + 1)};
                }
            }
        }
        // A pair still inside out means no pixel counted; zeros give callers one value to compare
        // with.
        return columns.x < columns.y ? columns : glm::ivec2(0);
    }

    std::unique_ptr<engine::HeadlessApp> app;
    std::unique_ptr<engine::UiRenderer> renderer;
    std::unique_ptr<engine::GlRenderTarget> target;
    // Not owned here: the component belongs to the game object made in SetUp.
    engine::Canvas* canvas = nullptr;
};

TEST_F(ScreenPicturesTest, LevelNumbersStayOnTheirBadges) {
    IngameViewController* host = BuildIngameView(&canvas->transform());
    host->gameObject().SetActive(true);
    PlayingViewController* hud = host->playingViewControl;
    hud->gameObject().SetActive(true);
    // Placed by hand, so that the bar's position does not hang on how the view is opened.
    hud->topBarTrans->SetAnchoredPosition({0.0f, 0.0f});
    const engine::Text* numbers[] = {hud->currentLevelTxt, hud->nextLevelTxt};
    for (const Shape& shape : kShapes) {
        // From one digit to the ten digits of the largest 32-bit int, the widest number a level
        // can show.
        for (const int level : {1, 1234, 123456, 2147483647}) {
            SCOPED_TRACE(std::string(shape.name) + ", level " + std::to_string(level));
            hud->currentLevelTxt->SetText(std::to_string(level));
            // Widened before adding one, as 2147483647 + 1 overflows an int; the text becomes
            // 2147483648.
            hud->nextLevelTxt->SetText(std::to_string(std::int64_t{level} + 1));
            const RgbaImage image = Render(shape.pixels);
            // The numbers are white and nothing else on the bar is: every white pixel lies on a
            // disc, and each disc shows some.
            const Rect bar = RectOf(*hud->topBarTrans);
            // Grown by 40 canvas units on each side, so digits that spill over the bar's edge are
            // seen too.
            const glm::ivec4 box = Pixels({bar.min - 40.0f, bar.size + 80.0f}, image);
            int onDisc[2] = {0, 0};
            int astray = 0;
            for (int y = box.y; y < box.w; ++y) {
                for (int x = box.x; x < box.z; ++x) {
                    const glm::u8vec4 p = image.At(x, y);
                    // One channel under 200 is enough to pass over a pixel, so the dimmer edges of
                    // the glyphs are not judged.
                    if (p.r < 200 || p.g < 200 || p.b < 200) {
                        continue;
                    }
                    // Half a pixel is added to test the pixel's centre, not its corner.
                    const glm::vec2 point = canvas->ScreenToCanvas({x + 0.5f, y + 0.5f});
                    bool found = false;
                    for (int i = 0; i < 2; ++i) {
                        // The disc is the image on the number's parent object; half its width
                        // serves as the radius.
                        const Rect disc = RectOf(*numbers[i]
                                                      ->transform()
                                                      .Parent()
                                                      ->gameObject()
                                                      .GetComponent<engine::Image>());
                        if (glm::distance(point, disc.Center()) <= 0.5f * disc.size.x) {
                            ++onDisc[i];
                            found = true;
                        }
                    }
                    astray += found ? 0 : 1;
                }
            }
            // No astray pixel would also hold for a bar without numbers, hence the count wanted on
            // each disc.
            EXPECT_EQ(astray, 0);
            EXPECT_GT(onDisc[0], 10);
            EXPECT_GT(onDisc[1], 10);
        }
    }
}

// The card over a watched run, while it plays and once it is over, with the HUD above it: each
// text lies whole on the card and clear of the others and of the close button, and the card
// stays on the screen and clear of the HUD.
TEST_F(ScreenPicturesTest, TheWatchCardsTextsFitOnItClearOfEachOtherAndOfTheHud) {
    IngameViewController* host = BuildIngameView(&canvas->transform());
    host->gameObject().SetActive(true);
    PlayingViewController* hud = host->playingViewControl;
    hud->gameObject().SetActive(true);
    hud->topBarTrans->SetAnchoredPosition({0.0f, 0.0f});
    hud->immortalModeTimeCountView->SetActive(true);
    WatchViewController* watch = host->watchViewControl;
    watch->gameObject().SetActive(true);
    watch->cardTrans->SetAnchoredPosition({0.0f, WatchViewController::kShownY});
    const struct {
        const char* name;
        const char* caption;
        const char* status;
        bool over;
    } cases[] = {
        {"during", "Alice · Level\u00a012", "Watching", false},
        {"failed", "Shared run · Level\u00a02147483647", "Failed at 99 %", true},
        {"longest", "Wwwwwwwwwwwwwwwwwwww · Level\u00a02147483647", "The recording ends here",
         true},
    };
    for (const Shape& shape : kShapes) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(shape.name) + ", " + c.name);
            watch->captionTxt->SetText(c.caption);
            watch->statusTxt->SetText(c.status);
            watch->hintTxt->gameObject().SetActive(c.over);
            const RgbaImage image = Render(shape.pixels);
            Keep(image, std::string("watch-card-") + c.name + "-" + shape.name);
            const Rect card = RectOf(*watch->cardTrans);
            EXPECT_TRUE(Inside(card, canvas->FullRect()));
            std::vector<std::pair<const char*, Rect>> parts = {
                {"caption", InkRect(*watch->captionTxt)},
                {"status", InkRect(*watch->statusTxt)},
                {"close", Face(*Find<engine::RectTransform>(watch->transform(), "CloseButton"))}};
            if (c.over) {
                parts.emplace_back("hint", InkRect(*watch->hintTxt));
            }
            for (const auto& [name, rect] : parts) {
                EXPECT_TRUE(Inside(rect, card)) << name << " leaves the card";
            }
            ExpectApart(parts);
            EXPECT_FALSE(Overlap(card, RectOf(*hud->topBarTrans)));
            EXPECT_FALSE(Overlap(
                card,
                RectOf(*hud->immortalModeTimeCountView->GetComponent<engine::RectTransform>())));
        }
    }
}

// The end-of-level view as it stands once every element has come in, after a completed and a
// failed level, its run button saying either of its captions: nothing meets anything else, all
// of it stays on the screen, and the caption stays on its button.
TEST_F(ScreenPicturesTest, TheEndViewsRunButtonStandsClearOfEveryOtherElement) {
    IngameViewController* host = BuildIngameView(&canvas->transform());
    host->gameObject().SetActive(true);
    EndGameViewController* end = host->endGameViewControl;
    end->gameObject().SetActive(true);
    end->levelResultTxt->rectTransform()->SetAnchoredPosition(
        {0.0f, end->levelResultTxt->rectTransform()->anchoredPosition().y});
    end->nextLevelTxt->rectTransform()->SetAnchoredPosition(
        {0.0f, end->nextLevelTxt->rectTransform()->anchoredPosition().y});
    end->nextLevelTxt->SetText("NEXT LEVEL: 12345");
    end->homeButtonViewTrans->SetAnchoredPosition({30.0f, 60.0f});
    end->nativeShareButtonViewTrans->SetAnchoredPosition({-30.0f, 60.0f});
    end->shareRunButtonTrans->transform().SetLocalScale(glm::vec3(1.0f));
    for (engine::RectTransform* prompt :
         {end->tapToNextLevelTextTrans, end->tapToReplayTextTrans}) {
        prompt->transform().SetLocalScale(glm::vec3(1.0f));
    }
    const struct {
        const char* name;
        const char* headline;
        engine::RectTransform* prompt;
        engine::RectTransform* hidden;
    } states[] = {
        {"completed", "LEVEL COMPLETED !", end->tapToNextLevelTextTrans, end->tapToReplayTextTrans},
        {"failed", "LEVEL FAILED !", end->tapToReplayTextTrans, end->tapToNextLevelTextTrans},
    };
    for (const Shape& shape : kShapes) {
        for (const auto& state : states) {
            for (const char* caption : {EndGameViewController::kShareRunCaption,
                                        EndGameViewController::kLinkCopiedCaption}) {
                SCOPED_TRACE(std::string(shape.name) + ", " + state.name + ", " + caption);
                end->levelResultTxt->SetText(state.headline);
                state.prompt->gameObject().SetActive(true);
                state.hidden->gameObject().SetActive(false);
                end->shareRunCaptionTxt->SetText(caption);
                const RgbaImage image = Render(shape.pixels);
                Keep(image,
                     std::string("end-view-") + state.name + "-" +
                         (caption == EndGameViewController::kShareRunCaption ? "share" : "copied") +
                         "-" + shape.name);
                const Rect button = RectOf(*end->shareRunButtonTrans);
                const std::vector<std::pair<const char*, Rect>> parts = {
                    {"headline", InkRect(*end->levelResultTxt)},
                    {"next level", InkRect(*end->nextLevelTxt)},
                    {"prompt", InkRect(*state.prompt->gameObject().GetComponent<engine::Text>())},
                    {"home", Face(*end->homeButtonViewTrans)},
                    {"share", Face(*end->nativeShareButtonViewTrans)},
                    {"run", button}};
                for (const auto& [name, rect] : parts) {
                    EXPECT_TRUE(Inside(rect, canvas->FullRect())) << name << " leaves the screen";
                }
                ExpectApart(parts);
                EXPECT_TRUE(Inside(InkRect(*end->shareRunCaptionTxt), button));
            }
        }
    }
}

// The leaderboard card with twenty rows: a long name with the longest level on top.
class LeaderboardPictureTest : public ScreenPicturesTest {
  protected:
    void SetUp() override {
        ScreenPicturesTest::SetUp();
        // The base SetUp comes back here without a window too, and then there is no canvas to
        // build on.
        if (window == nullptr) {
            return;
        }
        screen = BuildLeaderboardView(&canvas->transform());
        screen->gameObject().SetActive(true);
        screen->leaderboardView->SetActive(true);
        for (int rank = 1; rank <= 20; ++rank) {
            engine::GameObject* row = engine::Instantiate(screen->leaderboardItemControlPrefab);
            row->transform().SetParent(&screen->contentTrans->transform(), true);
            auto* item = row->GetComponent<LeaderboardItemController>();
            PlayerLeaderboardData data;
            data.SetName(rank == 1 ? "Maximilian Longname" : "Ann");
            // Ranks 2 to 20 get levels 98 down to 80, so the levels fall as the rank number grows.
            data.SetLevel(rank == 1 ? 2147483647 : 100 - rank);
            item->OnSetup(rank, data);
            // Filled in rank order: the row of a rank is at index rank - 1.
            rows.push_back(item);
        }
    }

    LeaderboardViewController* screen = nullptr;
    std::vector<LeaderboardItemController*> rows;
};

TEST_F(LeaderboardPictureTest, EachRankReadsOnItsRowAndNoTextRunsIntoAnother) {
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(shape.name);
        const RgbaImage image = Render(shape.pixels);
        for (int rank = 1; rank <= 5; ++rank) {
            SCOPED_TRACE("rank " + std::to_string(rank));
            const LeaderboardItemController& row = *rows[static_cast<std::size_t>(rank - 1)];
            const Rect rowRect = RectOf(row);
            // The row's backing, just inside its left end, and the text's most ink-like pixel.
            const glm::vec2 beside{rowRect.min.x + 10.0f, rowRect.Center().y};
            const glm::ivec2 at = glm::ivec2(canvas->CanvasToScreen(beside));
            const glm::u8vec4 plate = image.At(at.x, at.y);
            const glm::u8vec4 wanted = glm::u8vec4(
                glm::round(glm::vec4(row.usernameTxt->color().r, row.usernameTxt->color().g,
                                     row.usernameTxt->color().b, 1.0f) *
                           255.0f));
            const glm::ivec4 box = Pixels(RectOf(*row.usernameTxt), image);
            glm::u8vec4 ink = plate;
            for (int y = box.y; y < box.w; ++y) {
                for (int x = box.x; x < box.z; ++x) {
                    if (Distance(image.At(x, y), wanted) < Distance(ink, wanted)) {
                        ink = image.At(x, y);
                    }
                }
            }
            EXPECT_LT(Distance(ink, wanted), 24) << "the glyphs show the rank's own colour";
            EXPECT_GE(engine::ContrastRatio(ColorOf(ink), ColorOf(plate)), 3.0f);
        }

        // Drawn alone, the name and the level of the top row cover columns that do not meet,
        // within the row.
        const LeaderboardItemController& top = *rows.front();
        // Clear of the backing's rounded ends.
        const Rect rowRect{RectOf(top).min + glm::vec2(6.0f, 22.0f),
                           RectOf(top).size - glm::vec2(12.0f, 44.0f)};
        const glm::ivec2 corner = glm::ivec2(canvas->CanvasToScreen(rowRect.min + 10.0f));
        const glm::u8vec4 plate = image.At(corner.x, corner.y);
        top.levelTxt->gameObject().SetActive(false);
        const glm::ivec2 name = InkColumns(Render(shape.pixels), rowRect, plate);
        top.levelTxt->gameObject().SetActive(true);
        top.usernameTxt->gameObject().SetActive(false);
        const glm::ivec2 level = InkColumns(Render(shape.pixels), rowRect, plate);
        top.usernameTxt->gameObject().SetActive(true);
        ASSERT_GT(name.y, name.x);
        ASSERT_GT(level.y, level.x);
        EXPECT_LT(name.y, level.x) << "name to column " << name.y << ", level from " << level.x;

        // Drawn without the close button, the title's glyphs keep clear of where it stands.
        engine::GameObject* close = FindByName(screen->transform(), "Close");
        const Rect closeRect = RectOf(*Find<engine::Image>(close->transform(), "Face"));
        close->SetActive(false);
        const RgbaImage bare = Render(shape.pixels);
        close->SetActive(true);
        // The card's own colour shows at its top edge, left of the title.
        const Rect card = RectOf(*Find<engine::Image>(screen->transform(), "Card"));
        const glm::ivec2 inside =
            glm::ivec2(canvas->CanvasToScreen({card.min.x + 40.0f, card.Max().y - 12.0f}));
        const Rect besideClose{{closeRect.min.x - 10.0f, closeRect.min.y},
                               {closeRect.size.x + 10.0f, closeRect.size.y}};
        EXPECT_EQ(InkColumns(bare, besideClose, bare.At(inside.x, inside.y)), glm::ivec2(0));

        // The board's note, over the foot of the list: its line on its plate, the plate on the
        // card and clear of the player's own line.
        PassingNote* note = rows.front()->watchNote;
        for (const char* line :
             {LeaderboardItemController::kNoRunNote, LeaderboardItemController::kUnplayableNote,
              LeaderboardItemController::kNoAnswerNote}) {
            note->Show(line);
            Keep(Render(shape.pixels), std::string("board-note-") + shape.name);
            const Rect plate = RectOf(*note->plate->GetComponent<engine::Image>());
            EXPECT_TRUE(Inside(InkRect(*note->lineTxt), plate)) << line;
            EXPECT_TRUE(Inside(plate, card));
            EXPECT_FALSE(
                Overlap(plate, RectOf(*Find<engine::Image>(screen->transform(), "OwnLine"))));
        }
        note->Hide();
    }
}

}  // namespace
}  // namespace brimtol::test
