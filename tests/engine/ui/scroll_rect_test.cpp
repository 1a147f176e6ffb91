/*
 * Checks that a list scrolls by drag and wheel, stops at its ends, and clips its rows both in
 * drawing and for the pointer. One fixture fills a viewport that has its own image; the other has
 * a bare viewport over a clickable shade, to show that scrolling takes the press without clicking
 * what lies beneath. The scroll offset is the content's anchored y, which grows as later rows come
 * into view. Some tests call the scroll component directly, and others go through the pointer and
 * the event system. Both fixtures step a frame after adding the rows, so that the layout is in
 * place before a test reads it.
 */
#include <gtest/gtest.h>

#include "engine/ui/button.h"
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
        // Anchor and pivot at the top centre make y = 0 mean that the first row touches the top of
        // the viewport.
        content->anchorMin = content->anchorMax = content->pivot = {0.5f, 1.0f};
        auto* layout = content->gameObject().AddComponent<VerticalLayoutGroup>();
        layout->spacing = 20.0f;
        for (int i = 0; i < rows; ++i) {
            Text* row = scene.Add<Text>("row", {0, 0}, {800, 100}, &content->transform());
            row->SetText(std::to_string(i + 1) + ". Ann");
        }
        scroll->content = content;
        // The content was created with height 0; the layout has to give it its real height before
        // the scroll limits mean anything.
        scene.app.Step();
    }

    float Offset() const { return scroll->content->anchoredPosition().y; }

    test::UiTestScene scene;
    ScrollRect* scroll = nullptr;
};

TEST_F(ScrollRectTest, DragAndWheelMoveTheRowsWithinTheirLimits) {
    Fill(10);  // 10 * 100 + 9 * 20 = 1180 units: 580 more than the viewport shows
    EXPECT_FLOAT_EQ(scroll->content->LocalSize().y, 1180.0f);
    // Each step starts from the offset the last one left. The limit is 1180 - 600 = 580, so the
    // third row holds only while scrollSensitivity is at most 330.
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
    // 3 * 100 + 2 * 20 = 340 units, less than the viewport's 600, so there is no distance to
    // scroll.
    Fill(3);
    scroll->OnDrag(300);
    EXPECT_FLOAT_EQ(Offset(), 0.0f);
}

TEST_F(ScrollRectTest, ThePointerDragsTheRowsAndTheWheelScrollsTheListUnderIt) {
    Fill(10);
    scene.Press({0, 0});
    scene.MoveHeld({0, 120});
    scene.MoveHeld({0, 200});
    // The offset equals the whole travel since the press, so nothing is lost to the threshold that
    // starts a drag.
    EXPECT_FLOAT_EQ(Offset(), 200.0f);
    scene.Release({0, 200});
    scene.MoveHeld({0, 400});
    EXPECT_FLOAT_EQ(Offset(), 200.0f) << "the drag ends with the release";

    // Brings the pointer back over the list first, because the wheel acts on what lies under the
    // pointer.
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
    // A quad has four vertices, so those from 4 onwards belong to the rows, and each index
    // divisible by 4 starts a new quad.
    for (std::size_t i = 4; i < builder.Vertices().size(); ++i) {  // after the viewport's own quad
        const glm::vec2 p = builder.Vertices()[i].position;
        EXPECT_GE(p.y, view.min.y - 1e-3f);
        EXPECT_LE(p.y, view.Max().y + 1e-3f);
        glyphQuads += i % 4 == 0 ? 1 : 0;
    }
    // Keeps the loop from passing on an empty list. Rows three to seven are almost wholly in view
    // with five visible glyphs each, about 25 quads.
    EXPECT_GT(glyphQuads, 20);
    // The first row now sits above the viewport: the pointer there finds nothing.
    const RectTransform::Rect first = scroll->content->transform()
                                          .GetChild(0)
                                          ->gameObject()
                                          .GetComponent<RectTransform>()
                                          ->CanvasRect();
    // At offset 250 the first row spans y 450..550, while the viewport ends at 300. Without this
    // the null hit below would not be down to the clipping.
    ASSERT_GT(first.min.y, view.Max().y);
    EXPECT_EQ(EventSystem::Current().HitGraphic(first.Center()), nullptr);
    EXPECT_NE(EventSystem::Current().HitGraphic(view.Center()), nullptr);
}

// A list as a dialog lays it out: a bare viewport (no graphic of its own) over a
// shade that is a button, rows of text the pointer passes through, and one row that
// is a button.
class BareListTest : public ::testing::Test {
  protected:
    BareListTest() {
        // Larger than the canvas and added first, so it lies beneath the list and catches whatever
        // the list lets through.
        Image* shade = scene.Add<Image>("shade", {0, 0}, {2000, 3000});
        shade->gameObject().AddComponent<Button>()->onClick.push_back([this] { ++shadeClicks; });
        RectTransform* view = scene.Add("viewport", {0, 0}, {800, 600});
        scroll = view->gameObject().AddComponent<ScrollRect>();
        scroll->content = scene.Add("content", {0, 0}, {800, 0}, &view->transform());
        scroll->content->anchorMin = scroll->content->anchorMax =
            scroll->content->pivot = {0.5f, 1.0f};
        scroll->content->gameObject().AddComponent<VerticalLayoutGroup>();
        Transform* rows = &scroll->content->transform();
        for (int i = 0; i < 10; ++i) {
            if (i == 1) {
                Image* face = scene.Add<Image>("button row", {0, 0}, {800, 100}, rows);
                face->gameObject().AddComponent<Button>()->onClick.push_back(
                    [this] { ++rowClicks; });
                continue;
            }
            Text* row = scene.Add<Text>("row", {0, 0}, {800, 100}, rows);
            row->SetText(std::to_string(i + 1) + ". Ann");
            // A press on such a row meets no graphic of the list, so the viewport has to claim it
            // by its rectangle.
            row->raycastTarget = false;
        }
        scene.app.Step();
    }

    float Offset() const { return scroll->content->anchoredPosition().y; }

    test::UiTestScene scene;
    ScrollRect* scroll = nullptr;
    int shadeClicks = 0;
    int rowClicks = 0;
};

TEST_F(BareListTest, ADragOrAWheelStepAnywhereInTheViewportScrollsAndClicksNothing) {
    const glm::vec2 onTextRow{0, 250};  // the first row, text only
    scene.Press(onTextRow);
    scene.MoveHeld(onTextRow + glm::vec2(0, 60));
    scene.MoveHeld(onTextRow + glm::vec2(0, 180));
    // The release is at y = 430, beyond the viewport's top at 300 and over the shade, which still
    // must not count it as a click.
    scene.Release(onTextRow + glm::vec2(0, 180));
    EXPECT_FLOAT_EQ(Offset(), 180.0f);
    EXPECT_EQ(shadeClicks, 0);

    scene.MoveHeld({300, -250});  // over the rows' empty right part, no press
    EventSystem::Current().QueueScroll(1.0f);
    scene.app.Step();
    // Holds while scrollSensitivity is at most 180, as the offset stops at 0.
    EXPECT_FLOAT_EQ(Offset(), 180.0f - scroll->scrollSensitivity);

    scene.Tap({0, 500});  // outside the viewport the shade still takes the press
    EXPECT_EQ(shadeClicks, 1);
}

TEST_F(BareListTest, AButtonInTheListClicksOnATapButNotWhenThePressDrags) {
    const glm::vec2 onButton{0, 150};  // the second row
    // The middle row stays just under the drag threshold: it must click and must not move the
    // list. The last row passes the threshold, so it scrolls and the click is dropped.
    const struct {
        const char* what;
        float moveBy;
        int clicks;
        float offset;
    } presses[] = {
        {"a tap", 0, 1, 0},
        {"a shaky tap, within the threshold", EventSystem::kDragThreshold - 2, 1, 0},
        {"a drag", 200, 0, 200},
    };
    for (const auto& p : presses) {
        SCOPED_TRACE(p.what);
        // Far more than the list can move, so it returns to the top and the button is under
        // onButton again for this case.
        scroll->OnDrag(-10000);
        rowClicks = 0;
        scene.Press(onButton);
        // The move is made in two halves, so a drag has to add up over several pointer moves.
        scene.MoveHeld(onButton + glm::vec2(0, p.moveBy / 2));
        scene.MoveHeld(onButton + glm::vec2(0, p.moveBy));
        scene.Release(onButton + glm::vec2(0, p.moveBy));
        EXPECT_EQ(rowClicks, p.clicks);
        EXPECT_FLOAT_EQ(Offset(), p.offset);
        EXPECT_EQ(shadeClicks, 0);
    }
}

}  // namespace
}  // namespace engine
