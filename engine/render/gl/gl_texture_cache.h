#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include <GLES3/gl3.h>

#include "engine/render/sprite.h"

namespace engine {

// Uploads each sprite's pixels once, by sprite identity. Like the mesh cache it
// holds the sprites it has uploaded and frees those nobody else holds on
// ReleaseUnused. A sprite without (or with malformed) pixels maps to white, so it
// draws as its tint.
class GlTextureCache {
  public:
    GlTextureCache();
    ~GlTextureCache();
    GlTextureCache(const GlTextureCache&) = delete;
    GlTextureCache& operator=(const GlTextureCache&) = delete;

    GLuint TextureOf(const std::shared_ptr<const Sprite>& sprite);
    // A texture set up like the sprites' (mipmapped, power-of-two), for preparing the
    // sprite program before any sprite is seen.
    GLuint PrimingTexture() const { return white_; }
    std::size_t CachedCount() const;
    void ReleaseUnused();

  private:
    struct Slot {
        std::shared_ptr<const Sprite> sprite;
        GLuint texture = 0;
    };
    static GLuint Upload(const Sprite& sprite);

    std::vector<Slot> slots_;
    GLuint white_ = 0;
};

}  // namespace engine
