#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include <glm/glm.hpp>

#include "engine/render/sprite.h"

namespace engine {

// Tools for drawing sprites by our own code, as alpha shapes to tint.

// A fixed little generator, so the pictures never depend on (or disturb) the game's random
// sequence.
class Scatter {
  public:
    float Next() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<float>(state_ >> 40) / static_cast<float>(1ULL << 24);
    }

  private:
    std::uint64_t state_ = 0x5eed5eedULL;
};

inline float SmoothStep(float edge0, float edge1, float x) {
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// A square white sprite of `size` pixels whose alpha at each pixel centre is
// `alphaAt(p, pixel)`, p in -1..1 both ways (rows top to bottom), `pixel` one pixel's width
// in those units, for antialiasing.
template <class AlphaAt>
std::shared_ptr<Sprite> BuildWhiteSprite(const char* name, int size, AlphaAt alphaAt) {
    auto sprite = std::make_shared<Sprite>();
    sprite->name = name;
    sprite->width = std::max(1, size);
    sprite->height = sprite->width;
    sprite->rgba.resize(static_cast<std::size_t>(sprite->width * sprite->height) * 4);
    const float scale = 2.0f / static_cast<float>(sprite->width);
    std::size_t i = 0;
    for (int y = 0; y < sprite->height; ++y) {
        for (int x = 0; x < sprite->width; ++x) {
            const glm::vec2 p((static_cast<float>(x) + 0.5f) * scale - 1.0f,
                              (static_cast<float>(y) + 0.5f) * scale - 1.0f);
            const float alpha = std::clamp(alphaAt(p, scale), 0.0f, 1.0f);
            sprite->rgba[i++] = 255;
            sprite->rgba[i++] = 255;
            sprite->rgba[i++] = 255;
            sprite->rgba[i++] = static_cast<std::uint8_t>(std::lround(alpha * 255.0f));
        }
    }
    return sprite;
}

}  // namespace engine
