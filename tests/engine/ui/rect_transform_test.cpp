/*
 * Checks where a RectTransform ends up on the canvas, given its anchors, pivot, position, size and
 * scale. Elements are added to a test scene, their fields are changed directly, and CanvasRect is
 * read back with no frame stepped in between, so it has to reflect the current values. The cases
 * go from elements at the root to nested ones, and then to the safe area.
 */
#include <gtest/gtest.h>

#include "engine/ui/rect_transform.h"
#include "tests/engine/ui/ui_test_scene.h"

namespace engine {
namespace {

using test::UiTestScene;

// Compares the minimum corner and the size, with a small tolerance for rounding in the float
// arithmetic.
void ExpectRect(const RectTransform::Rect& rect, glm::vec2 min, glm::vec2 size, const char* what) {
    EXPECT_NEAR(rect.min.x, min.x, 1e-3f) << what;
    EXPECT_NEAR(rect.min.y, min.y, 1e-3f) << what;
    EXPECT_NEAR(rect.size.x, size.x, 1e-3f) << what;
    EXPECT_NEAR(rect.size.y, size.y, 1e-3f) << what;
}

// The canvas is 1080 x 1920 units (540 x 960 pixels), centred on the origin.
TEST(RectTransformTest, RectFollowsAnchorsPivotSizeAndScaleAtTheRoot) {
    // The anchors pick a rectangle in the parent, size is added to its extent, and the pivot is
    // the point of the element that position places and scale leaves still. The margin row gives
    // 1080 - 40 = 1040 wide and 1920 - 80 = 1840 high. The top bar has its top edge at 960 - 10 =
    // 950, so its minimum y is 950 - 150 = 800.
    const struct {
        const char* what;
        glm::vec2 anchorMin, anchorMax, pivot, position, size, scale;
        glm::vec2 min, rectSize;
    } cases[] = {
        {"centred box",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {200, 100},
         {1, 1},
         {-100, -50},
         {200, 100}},
        {"offset box",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {10, -20},
         {200, 100},
         {1, 1},
         {-90, -70},
         {200, 100}},
        {"top-left pivot on the top-left anchor",
         {0, 1},
         {0, 1},
         {0, 1},
         {30, -40},
         {100, 50},
         {1, 1},
         {-510, 870},
         {100, 50}},
        {"bottom-right pivot",
         {1, 0},
         {1, 0},
         {1, 0},
         {0, 0},
         {100, 50},
         {1, 1},
         {440, -960},
         {100, 50}},
        {"stretched with a margin",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {0, 0},
         {-40, -80},
         {1, 1},
         {-520, -920},
         {1040, 1840}},
        {"top bar, stretched across",
         {0, 1},
         {1, 1},
         {0.5f, 1},
         {0, -10},
         {0, 150},
         {1, 1},
         {-540, 800},
         {1080, 150}},
        {"scaled about a centre pivot",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {200, 100},
         {2, 0.5f},
         {-200, -25},
         {400, 50}},
        {"scaled about a bottom-left pivot",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {0, 0},
         {200, 100},
         {0.5f, 0.5f},
         {0, 0},
         {100, 50}},
        {"scaled to nothing",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {50, 0},
         {200, 100},
         {0, 0},
         {50, 0},
         {0, 0}},
    };
    UiTestScene scene;
    for (const auto& c : cases) {
        // The elements of earlier cases stay in the scene; they are siblings at the root and do
        // not affect this one's rectangle.
        RectTransform* rect = scene.Add(c.what, c.position, c.size);
        rect->anchorMin = c.anchorMin;
        rect->anchorMax = c.anchorMax;
        rect->pivot = c.pivot;
        rect->transform().SetLocalScale({c.scale, 1.0f});
        ExpectRect(rect->CanvasRect(), c.min, c.rectSize, c.what);
    }
}

TEST(RectTransformTest, AChildIsPlacedInItsParentsRectAndScaledWithIt) {
    UiTestScene scene;
    RectTransform* panel = scene.Add("panel", {100, 200}, {400, 300});
    panel->transform().SetLocalScale({2.0f, 2.0f, 1.0f});
    // The panel covers x 100-400..100+400, y 200-300..200+300.
    ExpectRect(panel->CanvasRect(), {-300, -100}, {800, 600}, "panel");

    // A stretched size of -20 leaves 380 x 280 in the panel's units, which the scale of 2 turns
    // into 760 x 560. The margin of 10 becomes 20 on the canvas.
    RectTransform* inset = scene.Add("inset", {0, 0}, {-20, -20}, &panel->transform());
    inset->anchorMin = {0, 0};
    inset->anchorMax = {1, 1};
    ExpectRect(inset->CanvasRect(), {-280, -80}, {760, 560}, "stretched child, 10 units in");

    // The position is scaled too: from the panel's top-left (-300, 500), the offset (10, -10)
    // leads to (-280, 480). The child is 40 high on the canvas, so its minimum y is 440.
    RectTransform* corner = scene.Add("corner", {10, -10}, {50, 20}, &panel->transform());
    corner->anchorMin = corner->anchorMax = corner->pivot = {0, 1};
    ExpectRect(corner->CanvasRect(), {-280, 440}, {100, 40}, "child on the parent's top-left");

    // An object without a RectTransform between them passes the rectangle through.
    GameObject* group = GameObject::Create("group", &panel->transform());
    RectTransform* grandchild = scene.Add("grandchild", {0, 0}, {0, 0}, &group->transform());
    grandchild->anchorMin = {0, 0};
    grandchild->anchorMax = {1, 1};
    ExpectRect(grandchild->CanvasRect(), panel->CanvasRect().min, panel->CanvasRect().size,
               "through");

    // Moving the parent's pivot moves the parent, and the children with it.
    panel->pivot = {0, 0};
    // With the pivot at the lower-left corner, that corner now sits on the position (100, 200).
    // The panel moves by (400, 300), and so does the inset.
    ExpectRect(panel->CanvasRect(), {100, 200}, {800, 600}, "panel, pivot at its corner");
    ExpectRect(inset->CanvasRect(), {120, 220}, {760, 560}, "the child follows");
}

TEST(RectTransformTest, RootElementsAnchorToTheSafeAreaUnlessTheyOptOut) {
    UiTestScene scene;
    // The margin comes off all four sides: 1080 - 2 * 60 = 960 and 1920 - 2 * 60 = 1800.
    scene.canvas->safeAreaMargin = 60.0f;
    RectTransform* content = scene.Add("content", {0, 0}, {0, 0});
    content->anchorMin = {0, 0};
    content->anchorMax = {1, 1};
    RectTransform* backdrop = scene.Add("backdrop", {0, 0}, {0, 0});
    backdrop->anchorMin = {0, 0};
    backdrop->anchorMax = {1, 1};
    backdrop->ignoreSafeArea = true;
    ExpectRect(content->CanvasRect(), {-480, -900}, {960, 1800}, "safe area");
    ExpectRect(backdrop->CanvasRect(), {-540, -960}, {1080, 1920}, "whole canvas");
}

}  // namespace
}  // namespace engine
