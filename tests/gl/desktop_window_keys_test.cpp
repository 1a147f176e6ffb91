/*
 * Calls the window's key callback with made-up key events and checks which KeyboardQueue events
 * come out, and in what order. The fixture fetches the callback in SetUp and empties the queue
 * before and after each test, so no event leaks from one test into another.
 */
#include <gtest/gtest.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <vector>

#include "engine/input/keyboard.h"
#include "tests/gl/gl_test_support.h"

namespace brimtol::test {
namespace {

using engine::KeyboardEvent;
using engine::KeyboardQueue;

// The window's own key callback, called as the event loop would for real keys.
class DesktopWindowKeysTest : public GlTest {
  protected:
    void SetUp() override {
        GlTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        handle = window->handle();
        // Setting a GLFW callback returns the previous one, the only way to read it; the next line
        // puts it back.
        key = glfwSetKeyCallback(handle, nullptr);
        glfwSetKeyCallback(handle, key);
        KeyboardQueue::Clear();
    }
    void TearDown() override {
        KeyboardQueue::Clear();
        GlTest::TearDown();
    }

    // The keyboard queue belongs to a game's context.
    engine::HeadlessApp app;
    GLFWwindow* handle = nullptr;
    GLFWkeyfun key = nullptr;
};

TEST_F(DesktopWindowKeysTest, EnterOncePerPressAndTheCaretKeysWhileHeldReachTheQueue) {
    using Kind = KeyboardEvent::Kind;
    // Eleven key events give seven queue events. Releases, the repeat of Enter and the Up key give
    // none, while Left counts for both its press and its repeat. The keypad Enter submits like the
    // main one.
    const struct {
        int key;
        int action;
    } presses[] = {
        {GLFW_KEY_LEFT, GLFW_PRESS},    {GLFW_KEY_LEFT, GLFW_REPEAT},
        {GLFW_KEY_LEFT, GLFW_RELEASE},  {GLFW_KEY_RIGHT, GLFW_PRESS},
        {GLFW_KEY_HOME, GLFW_PRESS},    {GLFW_KEY_END, GLFW_REPEAT},
        {GLFW_KEY_ENTER, GLFW_PRESS},   {GLFW_KEY_ENTER, GLFW_REPEAT},
        {GLFW_KEY_ENTER, GLFW_RELEASE}, {GLFW_KEY_KP_ENTER, GLFW_PRESS},
        {GLFW_KEY_UP, GLFW_PRESS},
    };
    for (const auto& press : presses) {
        key(handle, press.key, 0, press.action, 0);
    }
    std::vector<Kind> seen;
    KeyboardQueue::Drain([&](const KeyboardEvent& event) { seen.push_back(event.kind); });
    EXPECT_EQ(seen,
              (std::vector<Kind>{Kind::CaretLeft, Kind::CaretLeft, Kind::CaretRight,
                                 Kind::CaretHome, Kind::CaretEnd, Kind::Submit, Kind::Submit}));
}

}  // namespace
}  // namespace brimtol::test
