#pragma once

#include <cstddef>
#include <memory>

#include <glm/glm.hpp>

#include "engine/ui/ui_batch_builder.h"

namespace engine {

class Canvas;

// Draws canvases with OpenGL ES 3.0 over the world: each frame's quads go into one
// vertex buffer and are drawn in order, one draw call per run of quads sharing a
// texture and a program (text and plain rectangles share the font atlas, but only text
// samples it). Rounded corners are computed per pixel. A steady frame of an unchanged UI
// allocates nothing.
class UiRenderer {
  public:
    // Needs a current GL context, which must outlive the renderer. Throws
    // std::runtime_error when its shader does not build.
    UiRenderer();
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    // Draws the canvas onto the GL viewport currently set (the world renderer leaves
    // it on the picture), or onto the whole framebuffer when none is set. The canvas's
    // screen area should be that same part of the window. Leaves blending on and
    // depth testing off.
    void Draw(const Canvas& canvas, glm::ivec2 framebufferSize);
    // Every enabled canvas, earliest first.
    void DrawAll(glm::ivec2 framebufferSize);
    // Draw calls of the last Draw or DrawAll, and the triangles they drew (two a quad).
    int DrawCalls() const { return drawCalls_; }
    std::size_t Triangles() const { return triangles_; }

  private:
    class Gpu;

    void Submit(const Canvas& canvas, glm::ivec4 viewport);

    std::unique_ptr<Gpu> gpu_;
    UiBatchBuilder builder_;
    int drawCalls_ = 0;
    std::size_t triangles_ = 0;
};

}  // namespace engine
