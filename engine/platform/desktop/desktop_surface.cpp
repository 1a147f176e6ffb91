/*
 * Draws the world and then the canvases into the letterboxed picture and swaps the buffers. A
 * capture asked for beforehand is written inside Present, and its request is dropped whether or
 * not the write succeeds.
 */
#include "engine/platform/desktop/desktop_surface.h"

#include "engine/core/log.h"
#include "engine/render/gl/rgba_image.h"
#include "engine/ui/canvas.h"

namespace engine {

DesktopSurface::DesktopSurface(DesktopWindow& window) : window_(window) {}

void DesktopSurface::DrawWorld() {
    renderer_.Render(window_.PictureViewport(), window_.FramebufferSize());
}

void DesktopSurface::DrawUi() {
    CoverPicture();
    ui_.DrawAll(window_.FramebufferSize());
}

void DesktopSurface::CoverPicture() {
    const glm::vec4 picture(window_.PictureViewport());
    const glm::vec2 framebuffer(window_.FramebufferSize());
    if (framebuffer.x > 0.0f && framebuffer.y > 0.0f) {
        // Framebuffer pixels to window pixels: 1080 x 1920 behind a 540 x 960 window scales by
        // 0.5. A framebuffer with a zero side would divide by zero, so it leaves the area unset.
        const glm::vec2 toWindow = glm::vec2(window_.WindowSize()) / framebuffer;
        Canvas::SetWindowArea(glm::vec2(picture.x, picture.y) * toWindow,
                              glm::vec2(picture.z, picture.w) * toWindow);
    }
}

void DesktopSurface::Present() {
    // Must precede the swap, after which the back buffer's contents are undefined.
    if (!capturePath_.empty()) {
        std::string message;
        if (!Capture(capturePath_, message)) {
            Log::Error(message);
            capturesSucceeded_ = false;
        }
        capturePath_.clear();
    }
    window_.SwapBuffers();
}

bool DesktopSurface::Capture(const std::string& path, std::string& message) const {
    return RgbaImage::ReadFramebuffer(window_.PictureViewport()).WritePng(path, message);
}

}  // namespace engine
