/*
 * Queues pointer events between the frames of a headless app and checks the down, held and up
 * flags that a component's Update reads in each frame.
 */
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/platform/headless_app.h"

namespace engine {
namespace {

struct Frame {
    bool down, held, up;
};

// What each frame's Update sees of the pointer.
struct PointerWatch : Component {
    void Update() override {
        seen.push_back(
            {Input::GetMouseButtonDown(0), Input::GetMouseButton(0), Input::GetMouseButtonUp(0)});
    }
    std::vector<Frame> seen;
};

TEST(InputTest, PressedHeldAndReleasedAreSampledPerFrame) {
    HeadlessApp app;
    // A reference into the component, so it shows the entries that later steps add and is valid
    // only while the component lives.
    const std::vector<Frame>& seen =
        GameObject::Create("watch")->AddComponent<PointerWatch>()->seen;
    Input::QueuePress({10, 20});
    app.Step();
    app.Step();
    Input::QueueRelease({10, 20});
    app.Step();
    Input::QueuePress({1, 1});
    // Down and up are both true in that frame while held is false, so a quick tap is still seen.
    Input::QueueRelease({1, 1});  // within one frame
    app.Step();
    ASSERT_EQ(seen.size(), 4u);
    const Frame expected[] = {
        {true, true, false}, {false, true, false}, {false, false, true}, {true, false, true}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(seen[i].down, expected[i].down) << i;
        EXPECT_EQ(seen[i].held, expected[i].held) << i;
        EXPECT_EQ(seen[i].up, expected[i].up) << i;
    }
    EXPECT_FALSE(Input::GetMouseButton(1));
    EXPECT_EQ(Input::PointerPosition(), glm::vec2(1, 1));
}

}  // namespace
}  // namespace engine
