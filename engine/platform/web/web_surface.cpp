/*
 * Draws the world and then the UI on the page's canvas. DrawWorld must come first in a frame,
 * since it alone goes through Drawable, which rebuilds the renderers after a restored context;
 * DrawUi only checks for a loss.
 */
#include "engine/platform/web/web_surface.h"

#include "engine/ui/canvas.h"

namespace engine {

WebSurface::WebSurface(WebCanvas& canvas)
    : canvas_(canvas),
      renderer_(std::make_unique<GlRenderer>()),
      ui_(std::make_unique<UiRenderer>()) {}

WebSurface::~WebSurface() = default;

bool WebSurface::Drawable() {
    if (canvas_.IsContextLost()) {
        return false;
    }
    // TakeRestored answers true once per restoration, so both renderers have to be replaced in
    // this one branch.
    if (canvas_.TakeRestored()) {
        // The old renderers' GL names died with the lost context; deleting them is harmless.
        ui_.reset();
        renderer_.reset();
        renderer_ = std::make_unique<GlRenderer>();
        ui_ = std::make_unique<UiRenderer>();
    }
    return true;
}

void WebSurface::CoverCanvas() {
    Canvas::SetWindowArea(glm::vec2(0.0f), canvas_.CssSize());
}

void WebSurface::DrawWorld() {
    if (!Drawable()) {
        return;
    }
    const glm::ivec2 size = canvas_.FramebufferSize();
    renderer_->Render({0, 0, size.x, size.y}, size);
}

void WebSurface::DrawUi() {
    CoverCanvas();
    if (canvas_.IsContextLost()) {
        return;
    }
    ui_->DrawAll(canvas_.FramebufferSize());
}

int WebSurface::DrawCalls() const {
    return renderer_->stats().drawCalls + ui_->DrawCalls();
}

}  // namespace engine
