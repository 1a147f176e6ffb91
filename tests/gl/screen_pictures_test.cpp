/*
 * Draws real game views offscreen in three window shapes and judges the pixels read back. The base
 * fixture owns the runtime and renderer; its Render sets the canvas to a window shape, steps the
 * app once and returns the picture, while Pixels and InkColumns carry canvas rectangles over into
 * that picture. They map through the canvas as it stands, so they belong after the Render of the
 * same shape. The tests then look for colours: level numbers must lie on their discs, and
 * leaderboard texts must stay apart from each other and from the close button.
 */
#include <gtest/gtest.h>

#include <GLES3/gl3.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "content/scenes/ingame_view_layout.h"
#include "content/scenes/leaderboard_view_layout.h"
#include "content/scenes/ui_factory.h"
#include "engine/core/prefab.h"
#include "engine/render/gl/gl_render_target.h"
#include "engine/render/gl/rgba_image.h"
#include "engine/render/gl/ui_renderer.h"
#include "engine/ui/canvas.h"
#include "screens/playing_view_controller.h"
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
            // Starting from the backing colour, the search keeps the pixel nearest to the wanted
            // colour. If no glyph is drawn, ink stays the backing and the check on its distance
            // fails.
            glm::u8vec4 ink = plate;
            for (int y = box.y; y < box.w; ++y) {
                for (int x = box.x; x < box.z; ++x) {
                    if (Distance(image.At(x, y), wanted) < Distance(ink, wanted)) {
                        ink = image.At(x, y);
                    }
                }
            }
            EXPECT_LT(Distance(ink, wanted), 24) << "the glyphs show the rank's own colour";
            // Contrast is taken between two drawn pixels, not between the colours the row was
            // given.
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
        // With one text hidden, ink inside the row can only come from the other, so each gets a
        // picture of its own.
        top.levelTxt->gameObject().SetActive(false);
        const glm::ivec2 name = InkColumns(Render(shape.pixels), rowRect, plate);
        top.levelTxt->gameObject().SetActive(true);
        top.usernameTxt->gameObject().SetActive(false);
        const glm::ivec2 level = InkColumns(Render(shape.pixels), rowRect, plate);
        top.usernameTxt->gameObject().SetActive(true);
        // A text without ink gives (0, 0), which would let the comparison below pass for nothing.
        ASSERT_GT(name.y, name.x);
        ASSERT_GT(level.y, level.x);
        // name.y is one past the name's last column, so a strict less leaves at least one clear
        // column between the texts.
        EXPECT_LT(name.y, level.x) << "name to column " << name.y << ", level from " << level.x;

        // Drawn without the close button, the title's glyphs keep clear of where it stands.
        engine::GameObject* close = FindByName(screen->transform(), "Close");
        const Rect closeRect = RectOf(*Find<engine::Image>(close->transform(), "Face"));
        // The button's own pixels would count as ink. It is shown again right after, for the next
        // shape.
        close->SetActive(false);
        const RgbaImage bare = Render(shape.pixels);
        close->SetActive(true);
        // The card's own colour shows at its top edge, left of the title.
        const Rect card = RectOf(*Find<engine::Image>(screen->transform(), "Card"));
        const glm::ivec2 inside =
            glm::ivec2(canvas->CanvasToScreen({card.min.x + 40.0f, card.Max().y - 12.0f}));
        // Widened by 10 units on the left only, so a title that just touches the button fails as
        // well.
        const Rect besideClose{{closeRect.min.x - 10.0f, closeRect.min.y},
                               {closeRect.size.x + 10.0f, closeRect.size.y}};
        EXPECT_EQ(InkColumns(bare, besideClose, bare.At(inside.x, inside.y)), glm::ivec2(0));
    }
}

}  // namespace
}  // namespace brimtol::test
