#pragma once

#include <cstddef>
#include <memory>

#include <glm/glm.hpp>

namespace engine {

// Draws one frame of the current runtime as Camera::main() sees it, with OpenGL ES
// 3.0: the backdrop gradient, then the opaque meshes instanced by mesh (one draw per
// mesh, two when some of its surfaces are striped, whatever the materials), then
// everything transparent (meshes, sprites, trails, particles) from back to front.
// Meshes and sprite pixels are uploaded once; a steady frame allocates nothing.
class GlRenderer {
  public:
    struct Stats {
        int drawCalls = 0;
        int instances = 0;
        std::size_t triangles = 0;
    };

    // Needs a current GL context, which must outlive the renderer. Throws
    // std::runtime_error when a shader does not build.
    GlRenderer();
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Draws into `viewport` (x, y, width, height from the bottom left) of the bound
    // framebuffer of `framebufferSize`, which is cleared to black around it. Leaves
    // the viewport and scissor on the picture, depth testing off and alpha blending
    // on, ready for an overlay.
    void Render(glm::ivec4 viewport, glm::ivec2 framebufferSize);

    // What the last Render submitted.
    const Stats& stats() const;
    // GPU copies held right now.
    std::size_t CachedMeshCount() const;
    std::size_t CachedTextureCount() const;

  private:
    class Frame;
    std::unique_ptr<Frame> frame_;
};

}  // namespace engine
