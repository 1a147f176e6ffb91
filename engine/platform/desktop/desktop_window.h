#pragma once

#include <functional>
#include <memory>
#include <string>

#include <glm/glm.hpp>

struct GLFWwindow;

namespace engine {

// How to open the game window. An empty WindowDesc{} is a 540 x 960 window, shrunk
// to fit the screen's work area; with only one of width and height, the other
// follows the 9:16 shape.
struct WindowDesc {
    int width = 0;
    int height = 0;
    bool fullscreen = false;
    // Swaps wait for the display's refresh where the driver offers it (interval 1 until
    // SetSwapInterval).
    bool vsync = true;
    bool visible = true;
    std::string title = "Brimtol";
};

// Why a window could not be opened: no display at all, or no OpenGL ES 3.0 on it.
struct WindowError {
    bool noDisplay = false;
    std::string message;
};

// The game's window on GLFW with a current OpenGL ES 3.0 context (created through
// GLX on X11). Its events feed the engine: the left mouse button, the first touch
// (which X11 delivers as the mouse) and the space bar are the primary pointer of
// Input, in window pixels from the top left; typed text, backspace and Ctrl+V go to
// KeyboardQueue; Escape and P (unless a text field is being typed into) call
// onPauseKey. One window exists at a time.
class DesktopWindow {
  public:
    static constexpr glm::ivec2 kDefaultSize{540, 960};

    // Escape or P was pressed.
    std::function<void()> onPauseKey;

    // nullptr and the reason in `error` when it cannot be opened.
    static std::unique_ptr<DesktopWindow> Open(const WindowDesc& desc, WindowError& error);
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    // The window size for `desc` on a screen whose usable area is `workArea`.
    static glm::ivec2 ChooseSize(const WindowDesc& desc, glm::ivec2 workArea);
    // The largest 9:16 rectangle centred in `framebufferSize`: x, y, width, height
    // from the bottom left, as GL counts.
    static glm::ivec4 Letterbox(glm::ivec2 framebufferSize);

    // Delivers the events waiting since the last call.
    void PollEvents();
    // Sleeps until an event arrives or `seconds` have passed.
    void WaitEvents(double seconds);
    void SwapBuffers();
    // Refreshes each swap waits for (0: none); a window opened without vsync keeps 0.
    void SetSwapInterval(int interval);
    // The refresh rate of the window's monitor (the primary one for a window that is not
    // full screen), 0 when unknown.
    int RefreshRate() const;

    bool ShouldClose() const;
    void RequestClose();
    bool IsMinimized() const { return minimized_; }
    glm::ivec2 FramebufferSize() const { return framebufferSize_; }
    glm::ivec2 WindowSize() const { return windowSize_; }
    // Letterbox of the framebuffer: where the picture goes.
    glm::ivec4 PictureViewport() const { return Letterbox(framebufferSize_); }
    bool vsync() const { return vsync_; }
    GLFWwindow* handle() const { return window_; }

  private:
    explicit DesktopWindow(GLFWwindow* window, bool vsync);
    void InstallCallbacks();
    // Holders of the pointer: the mouse button and the space bar, each may hold it.
    void SetPointerHolder(bool& holder, bool held);

    GLFWwindow* window_;
    bool vsync_;
    bool minimized_ = false;
    glm::ivec2 framebufferSize_{0, 0};
    glm::ivec2 windowSize_{0, 0};
    glm::vec2 cursor_{0.0f, 0.0f};
    bool mouseHolds_ = false;
    bool spaceHolds_ = false;
};

}  // namespace engine
