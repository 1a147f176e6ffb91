#pragma once

namespace engine {

class DesktopWindow;

// Lends LinkSharing the window's clipboard (GLFW's, the X11 selection the desktop pastes from)
// for as long as it lives; the desktop has no share sheet. Make it after the window and let it go
// before the window closes.
class DesktopClipboard {
  public:
    explicit DesktopClipboard(DesktopWindow& window);
    ~DesktopClipboard();
    DesktopClipboard(const DesktopClipboard&) = delete;
    DesktopClipboard& operator=(const DesktopClipboard&) = delete;
};

}  // namespace engine
