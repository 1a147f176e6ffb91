/*
 * Opens the GLFW window with its GL context and turns GLFW's callbacks into engine input. Open
 * goes through GLFW start-up, hints, window, context and callbacks in that order, and each failure
 * on the way undoes what came before. The callbacks run inside PollEvents and WaitEvents; they
 * update the cached sizes, cursor and minimised flag that the getters return, and queue pointer,
 * key, scroll and text events. The mouse button and the space bar share one pointer through
 * SetPointerHolder.
 */
#include "engine/platform/desktop/desktop_window.h"

#include <algorithm>
#include <optional>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "engine/input/input.h"
#include "engine/input/keyboard.h"
#include "engine/render/gl/driver_allocation_scope.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input_field.h"

namespace engine {

namespace {

// Room left for the title bar and borders when the default size is shrunk.
constexpr int kDecorationMargin = 48;

// glfwGetError clears the error it returns, so a second call for the same failure finds nothing.
// The text is copied into the string because GLFW owns the original.
std::string LastGlfwError() {
    const char* description = nullptr;
    glfwGetError(&description);
    return description != nullptr ? description : "unknown GLFW error";
}

// `codepoint` as UTF-8 in `out` (up to four bytes); returns the length.
int EncodeUtf8(unsigned codepoint, char* out) {
    if (codepoint < 0x80) {
        out[0] = static_cast<char>(codepoint);
        return 1;
    }
    // The lead byte carries the high bits and each following byte six more: U+00E9 becomes C3 A9.
    if (codepoint < 0x800) {
        out[0] = static_cast<char>(0xC0 | (codepoint >> 6));
        out[1] = static_cast<char>(0x80 | (codepoint & 0x3F));
        return 2;
    }
    if (codepoint < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (codepoint >> 12));
        out[1] = static_cast<char>(0x80 | ((codepoint >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (codepoint & 0x3F));
        return 3;
    }
    if (codepoint < 0x110000) {
        out[0] = static_cast<char>(0xF0 | (codepoint >> 18));
        out[1] = static_cast<char>(0x80 | ((codepoint >> 12) & 0x3F));
        out[2] = static_cast<char>(0x80 | ((codepoint >> 6) & 0x3F));
        out[3] = static_cast<char>(0x80 | (codepoint & 0x3F));
        return 4;
    }
    // Past U+10FFFF there is no UTF-8 form; length 0 makes the caller queue an empty text.
    return 0;
}

// The keys a text field takes besides typed text: Enter, once per press, and the caret
// keys, which repeat while held.
std::optional<KeyboardEvent::Kind> EditingKey(int key, int action) {
    if (action == GLFW_RELEASE) {
        return std::nullopt;
    }
    switch (key) {
        case GLFW_KEY_ENTER:
        case GLFW_KEY_KP_ENTER:
            return action == GLFW_PRESS ? std::optional(KeyboardEvent::Kind::Submit) : std::nullopt;
        case GLFW_KEY_LEFT:
            return KeyboardEvent::Kind::CaretLeft;
        case GLFW_KEY_RIGHT:
            return KeyboardEvent::Kind::CaretRight;
        case GLFW_KEY_HOME:
            return KeyboardEvent::Kind::CaretHome;
        case GLFW_KEY_END:
            return KeyboardEvent::Kind::CaretEnd;
        default:
            return std::nullopt;
    }
}

// Relies on the user pointer that InstallCallbacks sets before it registers the first callback.
DesktopWindow& Owner(GLFWwindow* window) {
    return *static_cast<DesktopWindow*>(glfwGetWindowUserPointer(window));
}

}  // namespace

std::unique_ptr<DesktopWindow> DesktopWindow::Open(const WindowDesc& desc, WindowError& error) {
    // X and the GL driver keep some of what they allocate here until the process ends.
    const DriverAllocationScope driver;
    if (glfwInit() != GLFW_TRUE) {
        error = {true, LastGlfwError()};
        return nullptr;
    }
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    if (monitor == nullptr) {
        glfwTerminate();
        error = {true, "the display has no monitor"};
        return nullptr;
    }
    // Hints persist from one window creation to the next, so start from the defaults.
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    // No stencil: nothing uses it, and a software rasteriser tests depth faster alone.
    glfwWindowHint(GLFW_STENCIL_BITS, 0);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
    glfwWindowHint(GLFW_VISIBLE, desc.visible ? GLFW_TRUE : GLFW_FALSE);

    GLFWwindow* window = nullptr;
    if (desc.fullscreen) {
        const GLFWvidmode* mode = glfwGetVideoMode(monitor);
        // Asking for the monitor's current size and rate keeps its video mode as it is.
        glfwWindowHint(GLFW_REFRESH_RATE, mode->refreshRate);
        window = glfwCreateWindow(mode->width, mode->height, desc.title.c_str(), monitor, nullptr);
    } else {
        // Stays zero when the work area is unknown, which ChooseSize answers with the default
        // size.
        glm::ivec4 work{0, 0, 0, 0};
        glfwGetMonitorWorkarea(monitor, &work.x, &work.y, &work.z, &work.w);
        const glm::ivec2 size = ChooseSize(desc, {work.z, work.w});
        window = glfwCreateWindow(size.x, size.y, desc.title.c_str(), nullptr, nullptr);
    }
    if (window == nullptr) {
        // The error text is read before glfwTerminate, which ends the lifetime of GLFW's own
        // strings.
        error = {false, "cannot open an OpenGL ES 3.0 window: " + LastGlfwError()};
        glfwTerminate();
        return nullptr;
    }
    glfwMakeContextCurrent(window);
    // The swap interval belongs to the current context, so this has to follow
    // glfwMakeContextCurrent.
    glfwSwapInterval(desc.vsync ? 1 : 0);
    // From here the destructor takes over destroying the window and terminating GLFW. The
    // constructor is private, so std::make_unique cannot call it.
    std::unique_ptr<DesktopWindow> owner(new DesktopWindow(window, desc.vsync));
    owner->InstallCallbacks();
    return owner;
}

// Reads the starting state directly, because the callbacks report changes and would leave these
// fields at zero until the first one.
DesktopWindow::DesktopWindow(GLFWwindow* window, bool vsync) : window_(window), vsync_(vsync) {
    glfwGetFramebufferSize(window_, &framebufferSize_.x, &framebufferSize_.y);
    glfwGetWindowSize(window_, &windowSize_.x, &windowSize_.y);
    minimized_ = glfwGetWindowAttrib(window_, GLFW_ICONIFIED) == GLFW_TRUE;
    double x = 0.0;
    double y = 0.0;
    glfwGetCursorPos(window_, &x, &y);
    cursor_ = {static_cast<float>(x), static_cast<float>(y)};
}

DesktopWindow::~DesktopWindow() {
    // A pointer held at close must not stay held for a later window or runtime.
    SetPointerHolder(mouseHolds_, false);
    SetPointerHolder(spaceHolds_, false);
    const DriverAllocationScope driver;
    glfwDestroyWindow(window_);
    // Shuts down GLFW as a whole, not just this window, hence the rule of one window at a time.
    glfwTerminate();
}

glm::ivec2 DesktopWindow::ChooseSize(const WindowDesc& desc, glm::ivec2 workArea) {
    // An explicit size is taken as given, even when it is larger than the work area.
    if (desc.width > 0 && desc.height > 0) {
        return {desc.width, desc.height};
    }
    if (desc.width > 0) {
        // Adding half the divisor rounds to the nearest pixel: width 100 gives 1604 / 9 = 178.
        return {desc.width, (desc.width * 16 + 4) / 9};
    }
    if (desc.height > 0) {
        return {(desc.height * 9 + 8) / 16, desc.height};
    }
    const glm::ivec2 room = workArea - kDecorationMargin;
    if (workArea.x <= 0 || workArea.y <= 0 ||
        (room.x >= kDefaultSize.x && room.y >= kDefaultSize.y)) {
        return kDefaultSize;
    }
    // The tighter of the two sides decides. A 1366 x 768 work area leaves 1318 x 720, so the
    // height is min(720, 2343) = 720 and the width 405. The floor of 16 keeps a tiny work area
    // from giving a zero or negative size.
    const int height = std::max(16, std::min(room.y, room.x * 16 / 9));
    return {(height * 9 + 8) / 16, height};
}

glm::ivec4 DesktopWindow::Letterbox(glm::ivec2 framebufferSize) {
    // A 1920 x 1080 framebuffer gives width 608 (607.5 rounded up) at x 656. The height worked
    // back from 608 would be 1081, so the min below holds it to 1080. A tall 1080 x 2400 keeps its
    // full width and gets height 1920 at y 240.
    const int width = std::min(framebufferSize.x, (framebufferSize.y * 9 + 8) / 16);
    const int height = std::min(framebufferSize.y, (width * 16 + 4) / 9);
    return {(framebufferSize.x - width) / 2, (framebufferSize.y - height) / 2, width, height};
}

void DesktopWindow::PollEvents() {
    glfwPollEvents();
}

void DesktopWindow::WaitEvents(double seconds) {
    // Callbacks run in here too, so the size, the minimised flag and the close request may differ
    // afterwards.
    glfwWaitEventsTimeout(seconds);
}

void DesktopWindow::SwapBuffers() {
    const DriverAllocationScope driver;
    glfwSwapBuffers(window_);
}

void DesktopWindow::SetSwapInterval(int interval) {
    glfwSwapInterval(vsync_ ? interval : 0);
}

int DesktopWindow::RefreshRate() const {
    GLFWmonitor* monitor = glfwGetWindowMonitor(window_);
    monitor = monitor != nullptr ? monitor : glfwGetPrimaryMonitor();
    const GLFWvidmode* mode = monitor != nullptr ? glfwGetVideoMode(monitor) : nullptr;
    return mode != nullptr ? mode->refreshRate : 0;
}

bool DesktopWindow::ShouldClose() const {
    return glfwWindowShouldClose(window_) == GLFW_TRUE;
}

void DesktopWindow::RequestClose() {
    // Sets GLFW's close flag and no more; the window exists until its owner destroys it.
    glfwSetWindowShouldClose(window_, GLFW_TRUE);
}

void DesktopWindow::SetPointerHolder(bool& holder, bool held) {
    // `holder` is one of the two flags read here, so the old state must be taken before it is
    // written. Only a change of the combined state queues an event: mouse down, space down, mouse
    // up, space up gives one press at the first and one release at the last. Setting a flag to the
    // value it already has queues nothing.
    const bool before = mouseHolds_ || spaceHolds_;
    holder = held;
    const bool after = mouseHolds_ || spaceHolds_;
    if (after && !before) {
        Input::QueuePress(cursor_);
    } else if (before && !after) {
        Input::QueueRelease(cursor_);
    }
}

void DesktopWindow::InstallCallbacks() {
    // GLFW keeps this raw address, which stays valid because the object lives on the heap and
    // cannot be copied or moved.
    glfwSetWindowUserPointer(window_, this);
    glfwSetFramebufferSizeCallback(window_, [](GLFWwindow* w, int width, int height) {
        // PictureViewport is computed from this size at each call, so the letterbox follows a
        // resize at once.
        Owner(w).framebufferSize_ = {width, height};
    });
    // Asking X for the size is a round trip to the server: the size is kept as it changes.
    glfwSetWindowSizeCallback(window_, [](GLFWwindow* w, int width, int height) {
        Owner(w).windowSize_ = {width, height};
    });
    glfwSetWindowIconifyCallback(window_, [](GLFWwindow* w, int iconified) {
        Owner(w).minimized_ = iconified == GLFW_TRUE;
    });
    glfwSetWindowFocusCallback(window_, [](GLFWwindow* w, int focused) {
        // Releases that happen elsewhere never reach us: let go on losing focus.
        if (focused == GLFW_FALSE) {
            DesktopWindow& self = Owner(w);
            self.SetPointerHolder(self.mouseHolds_, false);
            self.SetPointerHolder(self.spaceHolds_, false);
        }
    });
    glfwSetCursorPosCallback(window_, [](GLFWwindow* w, double x, double y) {
        DesktopWindow& self = Owner(w);
        // Stored as well as queued, since presses and releases carry no position of their own and
        // take this one.
        self.cursor_ = {static_cast<float>(x), static_cast<float>(y)};
        Input::QueueMove(self.cursor_);
    });
    glfwSetMouseButtonCallback(window_, [](GLFWwindow* w, int button, int action, int) {
        if (button == GLFW_MOUSE_BUTTON_LEFT && action != GLFW_REPEAT) {
            DesktopWindow& self = Owner(w);
            self.SetPointerHolder(self.mouseHolds_, action == GLFW_PRESS);
        }
    });
    glfwSetKeyCallback(window_, [](GLFWwindow* w, int key, int, int action, int mods) {
        DesktopWindow& self = Owner(w);
        // While a text field is being typed into, the space bar types a space instead
        // of pressing the pointer (which would also take the field's selection away).
        const bool typing =
            dynamic_cast<InputField*>(EventSystem::Current().currentSelected()) != nullptr;
        // A space bar that already holds the pointer still gets its release through, even if a
        // text field was selected meanwhile; otherwise the pointer would stay held.
        if (key == GLFW_KEY_SPACE && action != GLFW_REPEAT && (!typing || self.spaceHolds_)) {
            self.SetPointerHolder(self.spaceHolds_, action == GLFW_PRESS);
        } else if ((key == GLFW_KEY_ESCAPE || (key == GLFW_KEY_P && !typing)) &&
                   action == GLFW_PRESS && self.onPauseKey) {
            // Escape gets here even while typing, when P is just a letter.
            self.onPauseKey();
        } else if (key == GLFW_KEY_BACKSPACE && action != GLFW_RELEASE) {
            // Repeats count as well, so holding the key keeps deleting.
            KeyboardQueue::QueueBackspace();
        } else if (const auto editing = EditingKey(key, action)) {
            KeyboardQueue::QueueKey(*editing);
        } else if (key == GLFW_KEY_V && action == GLFW_PRESS && (mods & GLFW_MOD_CONTROL) != 0) {
            const char* clipboard = glfwGetClipboardString(w);
            // Null when the clipboard is empty or holds something other than text.
            if (clipboard != nullptr) {
                KeyboardQueue::QueuePaste(clipboard);
            }
        }
    });
    glfwSetScrollCallback(window_, [](GLFWwindow*, double, double yoffset) {
        EventSystem::Current().QueueScroll(static_cast<float>(yoffset));
    });
    glfwSetCharCallback(window_, [](GLFWwindow*, unsigned codepoint) {
        char utf8[4];
        const int length = EncodeUtf8(codepoint, utf8);
        // The bytes have no terminating zero, so the view needs the explicit length.
        KeyboardQueue::QueueText(std::string_view(utf8, static_cast<std::size_t>(length)));
    });
}

}  // namespace engine
