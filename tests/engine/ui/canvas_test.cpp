/*
 * Checks how a canvas fits its reference area of 1080 x 1920 units into windows of other shapes,
 * and how points convert between window pixels and canvas units. Canvas coordinates start at the
 * centre with y up; window pixels start at the top left with y down. Layout rectangles are
 * computed in canvas units and then converted to pixels. Window size and offset are also kept for
 * canvases created later.
 */
#include <gtest/gtest.h>

#include "engine/ui/canvas.h"
#include "tests/engine/ui/ui_test_scene.h"

namespace engine {
namespace {

using test::UiTestScene;

// The corners of the layout: buttons pinned to the four corners of the safe area
// and a wide panel at the centre, as the screens place them.
struct Pinned {
    // A fraction of the parent area, with (0, 0) at the bottom left and (1, 1) at the top right.
    glm::vec2 anchor;
    glm::vec2 position;
    glm::vec2 size;
};
// Offsets point inwards from each corner, so their signs change with the anchor. The panel of 1000
// x 1700 fits the 1040 x 1880 left of the reference after a margin of 20 on every side.
constexpr Pinned kLayout[] = {
    {{0.0f, 1.0f}, {30.0f, -30.0f}, {150.0f, 150.0f}},
    {{1.0f, 1.0f}, {-30.0f, -30.0f}, {150.0f, 150.0f}},
    {{0.0f, 0.0f}, {30.0f, 30.0f}, {150.0f, 150.0f}},
    {{1.0f, 0.0f}, {-30.0f, 30.0f}, {150.0f, 150.0f}},
    {{0.5f, 0.5f}, {0.0f, 0.0f}, {1000.0f, 1700.0f}},
};

TEST(CanvasTest, PhoneAndTabletWindowsKeepTheReferenceAreaAndEveryPinnedElementInside) {
    const struct {
        const char* shape;
        glm::vec2 window;
        float scale;
        glm::vec2 canvasSize;
    } cases[] = {
        {"9:16", {540, 960}, 0.5f, {1080, 1920}},
        {"9:19.5", {1080, 2340}, 1.0f, {1080, 2340}},
        {"3:4", {1536, 2048}, 2048.0f / 1920.0f, {1440, 1920}},
    };
    // The scale is the smaller of width / 1080 and height / 1920, so the whole reference fits and
    // the other axis gains room. For 1536 x 2048 these are 1.422 and 1.067; the second wins, and
    // 1536 / 1.067 gives a canvas 1440 wide.
    for (const auto& c : cases) {
        UiTestScene scene(c.window);
        scene.canvas->safeAreaMargin = 20.0f;
        EXPECT_NEAR(scene.canvas->ScaleFactor(), c.scale, 1e-5f) << c.shape;
        EXPECT_NEAR(scene.canvas->Size().x, c.canvasSize.x, 1e-2f) << c.shape;
        EXPECT_NEAR(scene.canvas->Size().y, c.canvasSize.y, 1e-2f) << c.shape;
        const RectTransform::Rect safe = scene.canvas->SafeArea();
        for (const Pinned& pinned : kLayout) {
            RectTransform* rect = scene.Add("pinned", pinned.position, pinned.size);
            // With anchors and pivot equal, the element's own corner is placed at the matching
            // corner of the area, and position is the distance between them.
            rect->anchorMin = rect->anchorMax = rect->pivot = pinned.anchor;
            const RectTransform::Rect r = rect->CanvasRect();
            EXPECT_GE(r.min.x, safe.min.x) << c.shape;
            EXPECT_GE(r.min.y, safe.min.y) << c.shape;
            EXPECT_LE(r.Max().x, safe.Max().x) << c.shape;
            EXPECT_LE(r.Max().y, safe.Max().y) << c.shape;
            // Sized in canvas units: the element keeps its proportions of the reference.
            EXPECT_NEAR(r.size.x * scene.canvas->ScaleFactor(), pinned.size.x * c.scale, 1e-3f);
            // The top edge is the largest canvas y but the smallest pixel y, hence Max().y with
            // min.x.
            const glm::vec2 topLeftPixels = scene.canvas->CanvasToScreen({r.min.x, r.Max().y});
            EXPECT_GE(topLeftPixels.x, 0.0f) << c.shape;
            EXPECT_GE(topLeftPixels.y, 0.0f) << c.shape;
        }
        // A corner element sits the margin plus its offset from the window's corner.
        RectTransform* corner = scene.Add("corner", {30, -30}, {150, 150});
        corner->anchorMin = corner->anchorMax = corner->pivot = {0.0f, 1.0f};
        const glm::vec2 pixels = scene.canvas->CanvasToScreen(
            {corner->CanvasRect().min.x, corner->CanvasRect().Max().y});
        // Margin 20 plus offset 30 is 50 canvas units, which is 25 pixels at a scale of 0.5.
        EXPECT_NEAR(pixels.x, 50.0f * c.scale, 1e-3f) << c.shape;
        EXPECT_NEAR(pixels.y, 50.0f * c.scale, 1e-3f) << c.shape;
    }
}

TEST(CanvasTest, WindowPixelsAndCanvasPointsMapBothWays) {
    UiTestScene scene({540, 960});
    const struct {
        glm::vec2 pixels;
        glm::vec2 canvas;
    } cases[] = {
        {{270, 480}, {0, 0}},
        {{0, 0}, {-540, 960}},
        {{540, 960}, {540, -960}},
        {{135, 720}, {-270, -480}},
    };
    // At a scale of 0.5, pixel (135, 720) is 135 left of and 240 below the centre (270, 480), so
    // it maps to (-270, -480). These values are exact in float, so plain equality works in both
    // directions.
    for (const auto& c : cases) {
        EXPECT_EQ(scene.canvas->ScreenToCanvas(c.pixels), c.canvas);
        EXPECT_EQ(scene.canvas->CanvasToScreen(c.canvas), c.pixels);
    }
    // A picture letterboxed 100 pixels from the window's left edge.
    Canvas::SetWindowArea({100, 0}, {540, 960});
    // The offset comes off first: 370 - 100 = 270, the middle of the 540 wide picture.
    EXPECT_EQ(scene.canvas->ScreenToCanvas({370, 480}), glm::vec2(0, 0));
    EXPECT_EQ(scene.canvas->CanvasToScreen({-540, 960}), glm::vec2(100, 0));
    // Created after the window area was set, yet it has to start with the same offset.
    Canvas* later = GameObject::Create("later")->AddComponent<Canvas>();
    EXPECT_EQ(later->ScreenOffset(), glm::vec2(100, 0));
}

TEST(CanvasTest, MainIsTheFirstEnabledCanvasAndANewCanvasTakesTheLastScreenSize) {
    UiTestScene scene({600, 1000});
    Canvas* second = GameObject::Create("second")->AddComponent<Canvas>();
    EXPECT_EQ(Canvas::main(), scene.canvas);
    EXPECT_EQ(second->ScreenSize(), glm::vec2(600, 1000));
    // Deactivating the first canvas's object hands main() to the next enabled one.
    scene.canvas->gameObject().SetActive(false);
    EXPECT_EQ(Canvas::main(), second);
}

}  // namespace
}  // namespace engine
