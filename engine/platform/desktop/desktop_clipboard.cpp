/*
 * Installs a LinkSharing backend that copies text through GLFW, and puts an empty one in its place
 * on destruction.
 */
#include "engine/platform/desktop/desktop_clipboard.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "engine/platform/desktop/desktop_window.h"
#include "engine/platform/link_sharing.h"

namespace engine {

DesktopClipboard::DesktopClipboard(DesktopWindow& window) {
    GLFWwindow* handle = window.handle();
    const auto copy = [handle](const std::string& text) {
        glfwSetClipboardString(handle, text.c_str());
    };
    LinkSharing::SetBackend({.shareSheet = nullptr, .clipboard = copy});
}

DesktopClipboard::~DesktopClipboard() {
    // The installed lambda keeps a raw window handle, which must not be used after the window
    // closes.
    LinkSharing::SetBackend({});
}

}  // namespace engine
