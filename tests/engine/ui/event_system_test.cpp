/*
 * Drives the event system with a simulated pointer and checks which element ends up selected,
 * tinted and clicked. The fixture builds two overlapping buttons whose handlers count clicks, and
 * the tests press, move and release at points that lie over both, over one or over none. A press
 * picks the selection, and a click needs the release to land on the same element. The scene helper
 * carries the input, so the checks read the state straight after its calls.
 */
#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "tests/engine/ui/ui_test_scene.h"

namespace engine {
namespace {

// Two overlapping buttons, `back` then `front` (drawn later, so on top), each with
// an image to be hit and a click counter.
class EventSystemTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // With 300-unit squares, back spans x -250..50 and front x -50..250, so they share only
        // the strip x -50..50. Swapping these two calls would put back on top and turn the
        // expectations around.
        back = MakeButton("back", {-100, 0}, backClicks);
        front = MakeButton("front", {100, 0}, frontClicks);
    }

    Button* MakeButton(const std::string& name, glm::vec2 position, int& clicks) {
        Image* image = scene.Add<Image>(name, position, {300, 300});
        Button* button = image->gameObject().AddComponent<Button>();
        // The handler keeps a reference to the counter, so the counter must outlive the clicks;
        // the fixture's own members do.
        button->onClick.push_back([&clicks] { ++clicks; });
        return button;
    }

    EventSystem& events() { return EventSystem::Current(); }

    test::UiTestScene scene;
    int backClicks = 0;
    int frontClicks = 0;
    Button* back = nullptr;
    Button* front = nullptr;
    const glm::vec2 overlap{0, 0};
    const glm::vec2 backOnly{-200, 0};
    const glm::vec2 nowhere{0, 600};
};

TEST_F(EventSystemTest, APressSelectsTheTopmostInteractableUnderThePointer) {
    scene.Press(overlap);
    EXPECT_EQ(events().currentSelected(), front);
    // Ends the press, so that the next Press starts a new one and chooses the selection afresh.
    scene.Release(overlap);

    front->interactable = false;
    scene.Press(overlap);
    EXPECT_EQ(events().currentSelected(), nullptr)
        << "a disabled button on top still takes the hit";
    scene.Release(overlap);

    front->interactable = true;
    front->gameObject().GetComponent<Image>()->sortingOrder = -1;
    scene.Press(overlap);
    EXPECT_EQ(events().currentSelected(), back)
        << "a lower sorting order draws, and so hits, below";
    scene.Release(overlap);

    front->gameObject().SetActive(false);
    scene.Press(overlap);
    EXPECT_EQ(events().currentSelected(), back);
}

TEST_F(EventSystemTest, APressOverNothingOrOverAPlainGraphicClearsTheSelection) {
    scene.Press(backOnly);
    // Something has to be selected first, or the null check after the next press would prove
    // nothing.
    ASSERT_EQ(events().currentSelected(), back);
    scene.Release(backOnly);
    scene.Press(nowhere);
    EXPECT_EQ(events().currentSelected(), nullptr);
    scene.Release(nowhere);

    // A panel drawn over the buttons hides them from the pointer...
    Image* panel = scene.Add<Image>("panel", {0, 0}, {1080, 1920});
    scene.Press(backOnly);
    EXPECT_EQ(events().currentSelected(), nullptr);
    scene.Release(backOnly);
    // The one click comes from the first press and release of this test; the pair under the panel
    // added none.
    EXPECT_EQ(backClicks, 1);
    // ...unless the pointer passes through it.
    panel->raycastTarget = false;
    scene.Tap(backOnly);
    EXPECT_EQ(events().currentSelected(), back);
    EXPECT_EQ(backClicks, 2);
}

TEST_F(EventSystemTest, AReleaseOverTheSameElementClicksItOnce) {
    // A label child of the button takes the hit for it.
    Text* label = scene.Add<Text>("label", {0, 0}, {100, 50}, &front->transform());
    label->SetText("OK");
    scene.Press({100, 0});
    EXPECT_TRUE(front->IsPressed());
    scene.app.Step(3);
    EXPECT_EQ(frontClicks, 0) << "holding does not click";
    scene.Release({100, 0});
    EXPECT_EQ(frontClicks, 1);
    EXPECT_FALSE(front->IsPressed());
    scene.app.Step(3);
    EXPECT_EQ(frontClicks, 1);

    // This point is 50 right of and 100 above the centre of front, past the 100 x 50 label, so the
    // button's own image takes the hit.
    scene.Tap({150, 100});
    EXPECT_EQ(frontClicks, 2) << "a press and a release in one frame";
    EXPECT_EQ(backClicks, 0);
}

TEST_F(EventSystemTest, AReleaseElsewhereDoesNotClickAndThePressedTintFollowsThePointer) {
    Image* image = front->gameObject().GetComponent<Image>();
    scene.Press({200, 0});
    EXPECT_EQ(image->tint(), front->pressedTint);
    EXPECT_EQ(image->DrawColor(), front->pressedTint) << "a white image shows the tint itself";
    // The press is still held here: leaving the button only suspends the pressed look, and coming
    // back restores it.
    scene.MoveHeld(nowhere);
    EXPECT_FALSE(front->IsPressed());
    EXPECT_EQ(image->tint(), Color::White());
    scene.MoveHeld({200, 0});
    EXPECT_TRUE(front->IsPressed());
    scene.MoveHeld(backOnly);
    scene.Release(backOnly);
    EXPECT_EQ(frontClicks, 0);
    EXPECT_EQ(backClicks, 0) << "the release is over another element than the press";
    EXPECT_EQ(image->color(), Color::White()) << "the colour the game set is left alone";
}

TEST_F(EventSystemTest, HandlersRunInOrderAndMayHideTheirButton) {
    std::vector<int> order;
    front->onClick.push_back([&] { order.push_back(1); });
    front->onClick.push_back([&] {
        order.push_back(2);
        // Hiding the button in the middle of the run must not cut the run short, so the third
        // handler is still expected.
        front->gameObject().SetActive(false);
    });
    front->onClick.push_back([&] { order.push_back(3); });
    scene.Tap({200, 0});
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(frontClicks, 1);
    EXPECT_EQ(events().currentSelected(), nullptr) << "a hidden element gives up the selection";
    EXPECT_EQ(front->gameObject().GetComponent<Image>()->tint(), Color::White());
}

}  // namespace
}  // namespace engine
