/*
 * Keeps one GL texture per sprite object, made the first time the sprite is asked for and found
 * again by pointer. Each slot shares ownership of its sprite, so a cached address cannot pass to a
 * different sprite while its texture lives. A release pass empties slots whose sprite nobody else
 * holds, and later uploads refill them. Creation, lookup misses, release and destruction all call
 * GL, so they need the context current.
 */
#include "engine/render/gl/gl_texture_cache.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace engine {

namespace {

// The next mipmap level of a `width` x `height` RGBA picture: each texel the mean of
// the (up to) two by two texels above it.
std::vector<std::uint8_t> HalfSize(const std::vector<std::uint8_t>& rgba, int width, int height) {
    const int w = std::max(1, width / 2);
    const int h = std::max(1, height / 2);
    std::vector<std::uint8_t> half(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int dy = 0; dy < 2; ++dy) {
                    for (int dx = 0; dx < 2; ++dx) {
                        // The clamp matters once a side is down to 1: for width 1, x = 0 and dx =
                        // 1 give column 1, which becomes 0, so the single column counts twice and
                        // the divisor stays 4.
                        const int sx = std::min(width - 1, 2 * x + dx);
                        const int sy = std::min(height - 1, 2 * y + dy);
                        sum += rgba[(static_cast<std::size_t>(sy) * width + sx) * 4 + c];
                    }
                }
                // Adding 2 rounds to nearest: texels 0, 0, 1, 1 sum to 2 and give 1. Four times
                // 255 gives 1022 / 4 = 255, so the byte cannot overflow.
                half[(static_cast<std::size_t>(y) * w + x) * 4 + c] =
                    static_cast<std::uint8_t>((sum + 2) / 4);
            }
        }
    }
    return half;
}

// Uploads every mipmap level from the CPU: a software GL makes them with a blit whose
// shader it compiles on first use, a hitch in the middle of play.
GLuint MakeTexture(int width, int height, const std::uint8_t* rgba) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    std::vector<std::uint8_t> level(rgba, rgba + static_cast<std::size_t>(width) * height * 4);
    // Runs down to 1 x 1, for example 5 x 2, 2 x 1, 1 x 1. The mipmapped minifying filter needs
    // the whole chain, or the texture is incomplete and samples as black.
    for (int i = 0;; ++i) {
        glTexImage2D(GL_TEXTURE_2D, i, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     level.data());
        if (width == 1 && height == 1) {
            break;
        }
        // Must come before the sides are halved, since it reads the level just uploaded at its old
        // size.
        level = HalfSize(level, width, height);
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return texture;
}

bool HasPixels(const Sprite& sprite) {
    return sprite.width > 0 && sprite.height > 0 &&
           sprite.rgba.size() ==
               static_cast<std::size_t>(sprite.width) * static_cast<std::size_t>(sprite.height) * 4;
}

}  // namespace

GlTextureCache::GlTextureCache() {
    // Two by two, so it has mipmap levels like a real sprite.
    const std::uint8_t white[16] = {255, 255, 255, 255, 255, 255, 255, 255,
                                    255, 255, 255, 255, 255, 255, 255, 255};
    white_ = MakeTexture(2, 2, white);
}

GlTextureCache::~GlTextureCache() {
    for (Slot& slot : slots_) {
        glDeleteTextures(1, &slot.texture);
    }
    glDeleteTextures(1, &white_);
}

// A miss leaves the new texture bound, while a hit or the white fallback binds nothing, so callers
// must bind the result themselves.
GLuint GlTextureCache::TextureOf(const std::shared_ptr<const Sprite>& sprite) {
    if (sprite == nullptr || !HasPixels(*sprite)) {
        return white_;
    }
    Slot* free = nullptr;
    for (Slot& slot : slots_) {
        if (slot.sprite == sprite) {
            return slot.texture;
        }
        if (slot.sprite == nullptr && free == nullptr) {
            free = &slot;
        }
    }
    if (free == nullptr) {
        free = &slots_.emplace_back();
    }
    free->sprite = sprite;
    free->texture = Upload(*sprite);
    return free->texture;
}

std::size_t GlTextureCache::CachedCount() const {
    std::size_t count = 0;
    for (const Slot& slot : slots_) {
        count += slot.sprite != nullptr ? 1 : 0;
    }
    return count;
}

void GlTextureCache::ReleaseUnused() {
    for (Slot& slot : slots_) {
        // A count of one means the slot's own reference is the last.
        if (slot.sprite != nullptr && slot.sprite.use_count() == 1) {
            glDeleteTextures(1, &slot.texture);
            // Zero is ignored by glDeleteTextures, so the destructor cannot delete a name GL has
            // since reissued.
            slot.texture = 0;
            slot.sprite.reset();
        }
    }
}

GLuint GlTextureCache::Upload(const Sprite& sprite) {
    return MakeTexture(sprite.width, sprite.height, sprite.rgba.data());
}

}  // namespace engine
