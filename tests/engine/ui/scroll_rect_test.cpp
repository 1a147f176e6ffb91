#include <gtest/gtest.h>

#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_batch_builder.h"
#include "engine/ui/vertical_layout_group.h"
#include "tests/engine/ui/ui_test_scene.h"

namespace engine {
namespace {

// A leaderboard: a 600-unit viewport over `rows` rows of 100 units, 20 apart.
class ScrollRectTest : public ::testing::Test {
  protected:
    void Fill(int rows) {
        Image* view = scene.Add<Image>("viewport", {0, 0}, {800, 600});
        scroll = view->gameObject().AddComponent<ScrollRect>();
        RectTransform* content = scene.Add("content", {0, 0}, {800, 0}, &view->transform());
        content->anchorMin = content->anchorMax = content->pivot = {0.5f, 1.0f};
        auto* layout = content->gameObject().AddComponent<VerticalLayoutGroup>();
        layout->spacing = 20.0f;
        for (int i = 0; i < rows; ++i) {
            Text* row = scene.Add<Text>("row", {0, 0}, {800, 100}, &content->transform());
            row->SetText(std::to_string(i + 1) + ". Ann");
        }
        scroll->content = content;
        scene.app.Step();
    }

    float Offset() const { return scroll->content->anchoredPosition().y; }

    test::UiTestScene scene;
    ScrollRect* scroll = nullptr;
};

TEST_F(ScrollRectTest, DragAndWheelMoveTheRowsWithinTheirLimits) {
    Fill(10);  // 10 * 100 + 9 * 20 = 1180 units: 580 more than the viewport shows
    EXPECT_FLOAT_EQ(scroll->content->LocalSize().y, 1180.0f);
    const struct {
        const char* what;
        float drag;
        float wheel;
        float offset;
    } steps[] = {
        {"dragging down at the top stays", -100, 0, 0},
        {"dragging up shows later rows", 250, 0, 250},
        {"a wheel step down scrolls on", 0, -1, 250 + scroll->scrollSensitivity},
        {"too far up stops at the last row", 1000, 0, 580},
        {"a wheel step up comes back", 0, 1, 580 - scroll->scrollSensitivity},
        {"too far down stops at the first row", -5000, 0, 0},
    };
    for (const auto& step : steps) {
        if (step.drag != 0) {
            scroll->OnDrag(step.drag);
        } else {
            scroll->OnScroll(step.wheel);
        }
        EXPECT_FLOAT_EQ(Offset(), step.offset) << step.what;
    }
}

TEST_F(ScrollRectTest, ShortContentStaysAtTheTop) {
    Fill(3);
    scroll->OnDrag(300);
    EXPECT_FLOAT_EQ(Offset(), 0.0f);
}

TEST_F(ScrollRectTest, ThePointerDragsTheRowsAndTheWheelScrollsTheListUnderIt) {
    Fill(10);
    scene.Press({0, 0});
    scene.MoveHeld({0, 120});
    scene.MoveHeld({0, 200});
    EXPECT_FLOAT_EQ(Offset(), 200.0f);
    scene.Release({0, 200});
    scene.MoveHeld({0, 400});
    EXPECT_FLOAT_EQ(Offset(), 200.0f) << "the drag ends with the release";

    scene.MoveHeld({0, 0});
    EventSystem::Current().QueueScroll(1.0f);
    scene.app.Step();
    EXPECT_FLOAT_EQ(Offset(), 200.0f - scroll->scrollSensitivity);
    scene.MoveHeld({0, 800});  // off the list
    EventSystem::Current().QueueScroll(1.0f);
    scene.app.Step();
    EXPECT_FLOAT_EQ(Offset(), 200.0f - scroll->scrollSensitivity);
}

TEST_F(ScrollRectTest, RowsOutsideTheViewportAreClippedFromDrawingAndThePointer) {
    Fill(10);
    scroll->OnDrag(250);
    UiBatchBuilder builder;
    builder.Build(*scene.canvas, 0.5f, 0.0);
    const RectTransform::Rect view =
        scroll->gameObject().GetComponent<RectTransform>()->CanvasRect();
    int glyphQuads = 0;
    for (std::size_t i = 4; i < builder.Vertices().size(); ++i) {  // after the viewport's own quad
        const glm::vec2 p = builder.Vertices()[i].position;
        EXPECT_GE(p.y, view.min.y - 1e-3f);
        EXPECT_LE(p.y, view.Max().y + 1e-3f);
        glyphQuads += i % 4 == 0 ? 1 : 0;
    }
    EXPECT_GT(glyphQuads, 20);
    // The first row now sits above the viewport: the pointer there finds nothing.
    const RectTransform::Rect first = scroll->content->transform()
                                          .GetChild(0)
                                          ->gameObject()
                                          .GetComponent<RectTransform>()
                                          ->CanvasRect();
    ASSERT_GT(first.min.y, view.Max().y);
    EXPECT_EQ(EventSystem::Current().HitGraphic(first.Center()), nullptr);
    EXPECT_NE(EventSystem::Current().HitGraphic(view.Center()), nullptr);
}

}  // namespace
}  // namespace engine
