#pragma once

#include <string>

#include "engine/platform/desktop/desktop_window.h"
#include "engine/platform/platform.h"
#include "engine/render/gl/gl_renderer.h"
#include "engine/render/gl/ui_renderer.h"

namespace engine {

// The window's picture: the world drawn by the GL renderer into the letterboxed 9:16 part of
// the framebuffer, the canvases over it (covering that same part, in window pixels like the
// pointer), then the swap. Needs the window's GL context current.
class DesktopSurface final : public Surface {
  public:
    explicit DesktopSurface(DesktopWindow& window);

    void DrawWorld() override;
    // Covers the picture with the canvases first, as CoverPicture does.
    void DrawUi() override;
    void Present() override;

    // Gives the canvases the part of the window the picture takes, in window pixels like the
    // pointer (so scripted taps land where the player would tap).
    void CoverPicture();

    // The next Present writes the picture it shows to `path` (PNG) first.
    void CaptureNextPresent(std::string path) { capturePath_ = std::move(path); }
    // Writes the picture in the back buffer to `path`; false with the reason in `message`.
    bool Capture(const std::string& path, std::string& message) const;
    // False once a capture has failed (the reason is on stderr).
    bool CapturesSucceeded() const { return capturesSucceeded_; }

    GlRenderer& renderer() { return renderer_; }
    // Draw calls of the last frame, and the triangles they drew: the world's and the UI's.
    int DrawCalls() const { return renderer_.stats().drawCalls + ui_.DrawCalls(); }
    std::size_t Triangles() const { return renderer_.stats().triangles + ui_.Triangles(); }

  private:
    DesktopWindow& window_;
    GlRenderer renderer_;
    UiRenderer ui_;
    std::string capturePath_;
    bool capturesSucceeded_ = true;
};

}  // namespace engine
