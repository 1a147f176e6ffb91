/*
 * Tests the window's size arithmetic and the way it turns GLFW events into game input. The size
 * tests call static functions and need no window. The input tests call the window's registered
 * callbacks directly, then read the result either from Input after a step of the app or from
 * KeyboardQueue by draining it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "engine/input/input.h"
#include "engine/input/keyboard.h"
#include "engine/platform/desktop/desktop_window.h"
#include "engine/platform/headless_app.h"
#include "tests/gl/gl_test_support.h"

namespace brimtol::test {
namespace {

using engine::DesktopWindow;
using engine::Input;
using engine::KeyboardEvent;
using engine::KeyboardQueue;

TEST(DesktopWindowSizeTest, DefaultShrinksToTheWorkAreaAndKeepsNineBySixteen) {
    const struct {
        // Zero means that the side was not asked for. One given side sets the other by 9:16 (720 *
        // 16 / 9 = 1280, 640 * 9 / 16 = 360), and two given sides are taken as they are, even
        // 500x500.
        int width, height;
        glm::ivec2 workArea;
        // In both shrunk cases the deciding side ends up 48 short of the work area: 728 - 48 = 680
        // and 400 - 48 = 352. With 1008 of height exactly 960 is left, so the default still fits.
        glm::ivec2 expected;
    } cases[] = {
        {0, 0, {1920, 1040}, {540, 960}},   // fits
        {0, 0, {1280, 1008}, {540, 960}},   // fits with room for the title bar
        {0, 0, {1366, 728}, {383, 680}},    // a small laptop screen
        {0, 0, {400, 1200}, {352, 625}},    // narrow: the width decides
        {0, 0, {0, 0}, {540, 960}},         // no work area reported
        {720, 0, {800, 600}, {720, 1280}},  // asked for: never shrunk
        {0, 640, {800, 600}, {360, 640}},  {500, 500, {800, 600}, {500, 500}},
    };
    for (const auto& c : cases) {
        engine::WindowDesc desc;
        desc.width = c.width;
        desc.height = c.height;
        EXPECT_EQ(DesktopWindow::ChooseSize(desc, c.workArea), c.expected)
            << c.width << "x" << c.height << " on " << c.workArea.x << "x" << c.workArea.y;
    }
}

TEST(DesktopWindowSizeTest, LetterboxIsTheLargestCentredNineBySixteenRectangle) {
    const struct {
        glm::ivec2 framebuffer;
        // Given as x, y, width, height. For 1920x1080 the width is 1080 * 9 / 16 = 607.5, rounded
        // to 608, and x is (1920 - 608) / 2 = 656. The odd pixel of 541 leaves x at 0, and an
        // empty framebuffer gives an empty rectangle.
        glm::ivec4 expected;
    } cases[] = {
        {{540, 960}, {0, 0, 540, 960}},      {{1080, 1920}, {0, 0, 1080, 1920}},
        {{1920, 1080}, {656, 0, 608, 1080}}, {{540, 1200}, {0, 120, 540, 960}},
        {{541, 960}, {0, 0, 540, 960}},      {{0, 0}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DesktopWindow::Letterbox(c.framebuffer), c.expected)
            << c.framebuffer.x << "x" << c.framebuffer.y;
    }
}

// Calls the window's own GLFW callbacks, as the event loop would for real input.
class DesktopWindowInputTest : public GlTest {
  protected:
    void SetUp() override {
        GlTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        handle = window->handle();
        // GLFW hands out a callback only as the return value of setting another, so each one is
        // swapped for null, kept and put back at once.
        mouse = glfwSetMouseButtonCallback(handle, nullptr);
        glfwSetMouseButtonCallback(handle, mouse);
        key = glfwSetKeyCallback(handle, nullptr);
        glfwSetKeyCallback(handle, key);
        text = glfwSetCharCallback(handle, nullptr);
        glfwSetCharCallback(handle, text);
        cursor = glfwSetCursorPosCallback(handle, nullptr);
        glfwSetCursorPosCallback(handle, cursor);
        focus = glfwSetWindowFocusCallback(handle, nullptr);
        glfwSetWindowFocusCallback(handle, focus);
        KeyboardQueue::Clear();
    }
    void TearDown() override {
        KeyboardQueue::Clear();
        GlTest::TearDown();
    }

    // What the pointer reads in the next frame.
    std::string NextFrame() {
        // Input is read after exactly one step, so the down and up edges belong to that frame
        // alone.
        app.Step();
        std::string seen;
        seen += Input::GetMouseButtonDown(0) ? "down " : "";
        seen += Input::GetMouseButton(0) ? "held " : "";
        seen += Input::GetMouseButtonUp(0) ? "up " : "";
        return seen;
    }
    std::vector<KeyboardEvent> Typed() {
        std::vector<KeyboardEvent> events;
        // Draining empties the queue, so a second call returns only what arrived in between.
        KeyboardQueue::Drain([&](const KeyboardEvent& event) { events.push_back(event); });
        return events;
    }

    engine::HeadlessApp app;
    GLFWwindow* handle = nullptr;
    GLFWmousebuttonfun mouse = nullptr;
    GLFWkeyfun key = nullptr;
    GLFWcharfun text = nullptr;
    GLFWcursorposfun cursor = nullptr;
    GLFWwindowfocusfun focus = nullptr;
};

TEST_F(DesktopWindowInputTest, MouseAndSpaceBarHoldOnePointerTogether) {
    cursor(handle, 120.0, 340.0);
    mouse(handle, GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
    EXPECT_EQ(NextFrame(), "down held ");
    EXPECT_EQ(Input::PointerPosition(), glm::vec2(120.0f, 340.0f));
    // The space bar goes down before the mouse button comes up, so the pointer never counts as
    // released: no "up", and no second "down".
    key(handle, GLFW_KEY_SPACE, 0, GLFW_PRESS, 0);
    mouse(handle, GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0);
    EXPECT_EQ(NextFrame(), "held ");
    key(handle, GLFW_KEY_SPACE, 0, GLFW_REPEAT, 0);
    // Neither a key repeat nor the right button may change the pointer's state.
    mouse(handle, GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS, 0);
    EXPECT_EQ(NextFrame(), "held ");
    key(handle, GLFW_KEY_SPACE, 0, GLFW_RELEASE, 0);
    EXPECT_EQ(NextFrame(), "up ");
    EXPECT_EQ(NextFrame(), "");
}

TEST_F(DesktopWindowInputTest, LosingFocusLetsGoOfAHeldPointer) {
    key(handle, GLFW_KEY_SPACE, 0, GLFW_PRESS, 0);
    EXPECT_EQ(NextFrame(), "down held ");
    // The key is still down here, and its release might never reach a window without focus, so
    // losing focus has to end the hold.
    focus(handle, GLFW_FALSE);
    EXPECT_EQ(NextFrame(), "up ");
    // The late release finds nothing held and must not give a second "up".
    key(handle, GLFW_KEY_SPACE, 0, GLFW_RELEASE, 0);
    EXPECT_EQ(NextFrame(), "");
}

TEST_F(DesktopWindowInputTest, TypedTextArrivesAsUtf8WithBackspacesAndPastes) {
    // The character callback takes Unicode code points, while the queue carries UTF-8: 0xE9
    // becomes the bytes C3 A9.
    text(handle, 'a');
    text(handle, 0xE9);     // e acute: two bytes
    text(handle, 0x20AC);   // euro sign: three
    text(handle, 0x1F600);  // an emoji: four
    // Press and repeat delete one character each and the release none, hence two Backspace events.
    key(handle, GLFW_KEY_BACKSPACE, 0, GLFW_PRESS, 0);
    key(handle, GLFW_KEY_BACKSPACE, 0, GLFW_REPEAT, 0);
    key(handle, GLFW_KEY_BACKSPACE, 0, GLFW_RELEASE, 0);
    glfwSetClipboardString(handle, "from the clipboard");
    // A plain V adds nothing through the key callback, since typed letters come through the
    // character callback. Only the press with Control pastes, so one Paste is expected.
    key(handle, GLFW_KEY_V, 0, GLFW_PRESS, 0);
    key(handle, GLFW_KEY_V, 0, GLFW_PRESS, GLFW_MOD_CONTROL);
    using Kind = KeyboardEvent::Kind;
    const std::vector<std::pair<Kind, std::string>> expected = {
        {Kind::Text, "a"},
        {Kind::Text, "\xC3\xA9"},
        {Kind::Text, "\xE2\x82\xAC"},
        {Kind::Text, "\xF0\x9F\x98\x80"},
        {Kind::Backspace, ""},
        {Kind::Backspace, ""},
        {Kind::Paste, "from the clipboard"},
    };
    const std::vector<KeyboardEvent> typed = Typed();
    // Stops the test on a mismatch, since the loop below indexes expected by the size of typed.
    ASSERT_EQ(typed.size(), expected.size());
    for (std::size_t i = 0; i < typed.size(); ++i) {
        EXPECT_EQ(typed[i].kind, expected[i].first) << i;
        EXPECT_EQ(typed[i].text, expected[i].second) << i;
    }
    EXPECT_TRUE(Typed().empty());
}

}  // namespace
}  // namespace brimtol::test
