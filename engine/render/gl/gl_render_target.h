#pragma once

#include <GLES3/gl3.h>
#include <glm/glm.hpp>

namespace engine {

// An offscreen framebuffer with an RGBA8 colour buffer and a depth buffer, for
// pictures rendered without showing them (tests, screenshots of a fixed size).
// Needs a current GL context for its whole life.
class GlRenderTarget {
  public:
    explicit GlRenderTarget(glm::ivec2 size);
    ~GlRenderTarget();
    GlRenderTarget(const GlRenderTarget&) = delete;
    GlRenderTarget& operator=(const GlRenderTarget&) = delete;

    // Binds it for drawing and reading.
    void Bind() const;
    // Binds the window's own framebuffer again.
    static void BindDefault();
    glm::ivec2 size() const { return size_; }
    // Binds it and asks GL whether it can be drawn to.
    bool IsComplete() const;

  private:
    glm::ivec2 size_;
    GLuint framebuffer_ = 0;
    GLuint color_ = 0;
    GLuint depth_ = 0;
};

}  // namespace engine
