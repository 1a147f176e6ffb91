#pragma once

#include <memory>
#include <string>

#include <glm/glm.hpp>

namespace engine {

// The page's game canvas and its WebGL 2 context (OpenGL ES 3.0 for the GL renderer). The page
// lays the canvas out inside the screen's safe area (its CSS keeps it clear of notches and
// rounded corners); each frame the canvas's drawing buffer is sized to its CSS size times the
// pixel ratio, so the picture is sharp on a 3x screen, up to a cap the caller sets. The browser
// may take the context away (a phone under memory pressure): the canvas then says it is lost,
// and once the browser gives it back, says so once, so the renderers can be made anew.
class WebCanvas {
  public:
    // The canvas named by the CSS `selector`, with its context current; nullptr and the reason
    // in `error` when WebGL 2 is not there.
    static std::unique_ptr<WebCanvas> Open(const std::string& selector, std::string& error);
    ~WebCanvas();
    WebCanvas(const WebCanvas&) = delete;
    WebCanvas& operator=(const WebCanvas&) = delete;

    // Reads the canvas's CSS size and the device pixel ratio and sizes the drawing buffer to
    // them, the ratio capped at `maxPixelRatio` (at least 1).
    void Update(float maxPixelRatio);
    // The canvas's size in CSS pixels, the unit of the pointer's positions.
    glm::vec2 CssSize() const { return cssSize_; }
    glm::ivec2 FramebufferSize() const { return framebufferSize_; }
    // Drawing-buffer pixels per CSS pixel as last applied.
    float PixelRatio() const { return pixelRatio_; }
    // The device's own ratio, before the cap.
    float DevicePixelRatio() const;

    bool IsContextLost() const { return lost_; }
    // True once after the browser restored a lost context.
    bool TakeRestored();

  private:
    WebCanvas(std::string selector, int context);
    void InstallCallbacks();

    std::string selector_;
    int context_;
    glm::vec2 cssSize_{0.0f};
    glm::ivec2 framebufferSize_{0};
    float pixelRatio_ = 1.0f;
    bool lost_ = false;
    bool restored_ = false;
};

}  // namespace engine
