#pragma once

#include <memory>

#include "engine/platform/platform.h"
#include "engine/platform/web/web_canvas.h"
#include "engine/render/gl/gl_renderer.h"
#include "engine/render/gl/ui_renderer.h"

namespace engine {

// The page's picture: the world drawn by the GL renderer over the whole canvas, then the
// canvases of the UI over it, covering the canvas in CSS pixels like the pointer. While the
// WebGL context is lost nothing is drawn (the game goes on); once it is back the renderers are
// made anew, and with them every GPU copy of a mesh, texture and shader. The browser shows what
// was drawn when the animation-frame callback returns, so there is no swap.
class WebSurface final : public Surface {
  public:
    explicit WebSurface(WebCanvas& canvas);
    ~WebSurface() override;

    void DrawWorld() override;
    void DrawUi() override;
    void Present() override {}

    // Gives the UI's canvases the canvas's area in CSS pixels; what a frame does first.
    void CoverCanvas();
    // Draw calls of the last frame, the world's and the UI's.
    int DrawCalls() const;

  private:
    bool Drawable();

    WebCanvas& canvas_;
    std::unique_ptr<GlRenderer> renderer_;
    std::unique_ptr<UiRenderer> ui_;
};

}  // namespace engine
