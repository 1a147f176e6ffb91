#include "content/art/app_icon.h"

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

#include "engine/render/sprite_builder.h"

namespace brimtol {

namespace {

// Signed distances on the icon square [-1, 1]², y up: negative inside.
float Circle(glm::vec2 p, glm::vec2 centre, float radius) {
    return glm::length(p - centre) - radius;
}

float Box(glm::vec2 p, glm::vec2 centre, glm::vec2 half, float corner) {
    const glm::vec2 d = glm::abs(p - centre) - half + corner;
    return glm::length(glm::max(d, 0.0f)) + std::min(std::max(d.x, d.y), 0.0f) - corner;
}

// One layer's colour over what is below, by its coverage of the pixel.
glm::vec3 Over(glm::vec3 below, glm::vec3 colour, float distance, float pixel) {
    const float coverage = 1.0f - engine::SmoothStep(-0.5f * pixel, 0.5f * pixel, distance);
    return glm::mix(below, colour, coverage);
}

glm::vec3 Rgb(int hex) {
    return glm::vec3((hex >> 16) & 0xFF, (hex >> 8) & 0xFF, hex & 0xFF) / 255.0f;
}

// The picture at `p` (the content's own square), over the background colour `back`.
glm::vec3 Picture(glm::vec2 p, float pixel, glm::vec3 back) {
    glm::vec3 colour = back;
    // The pillar, then three rings, the middle one with its deadly part, then the ball.
    colour = Over(colour, Rgb(0x3a4470), Box(p, {0.0f, -0.3f}, {0.1f, 0.58f}, 0.04f), pixel);
    const float ringY[] = {0.12f, -0.3f, -0.72f};
    for (int i = 0; i < 3; ++i) {
        const glm::vec2 centre(0.0f, ringY[i]);
        const float slab = Box(p, centre, {0.7f, 0.11f}, 0.11f);
        colour = Over(colour, Rgb(0x18b8a8), slab, pixel);
        // The lower half of the slab is its side, in shade.
        const float side = std::max(slab, p.y - centre.y);
        colour = Over(colour, Rgb(0x0f8378), side, pixel);
        if (i == 1) {
            const float deadly = std::max(slab, 0.28f - p.x);
            colour = Over(colour, Rgb(0xe8414a), deadly, pixel);
            colour = Over(colour, Rgb(0xa82a33), std::max(deadly, p.y - centre.y), pixel);
        }
    }
    const glm::vec2 ball(-0.12f, 0.56f);
    colour = Over(colour, Rgb(0xffb02e), Circle(p, ball, 0.2f), pixel);
    colour = Over(colour, Rgb(0xffe2a0), Circle(p, ball + glm::vec2(-0.07f, 0.07f), 0.06f), pixel);
    return colour;
}

}  // namespace

engine::Sprite DrawAppIcon(int sizePixels, bool maskable) {
    engine::Sprite sprite;
    sprite.name = maskable ? "app icon (maskable)" : "app icon";
    sprite.width = std::max(16, sizePixels);
    sprite.height = sprite.width;
    sprite.rgba.resize(static_cast<std::size_t>(sprite.width * sprite.height) * 4);
    // A maskable icon's picture shrinks into the middle four fifths.
    const float scale = maskable ? 1.0f / 0.78f : 1.0f / 0.92f;
    const float pixel = 2.0f / static_cast<float>(sprite.width) * scale;
    std::size_t i = 0;
    for (int y = 0; y < sprite.height; ++y) {
        const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(sprite.height);
        const glm::vec3 back = glm::mix(Rgb(0x23306e), Rgb(0x0b0f2a), v);
        for (int x = 0; x < sprite.width; ++x) {
            const glm::vec2 square((static_cast<float>(x) + 0.5f) * 2.0f / sprite.width - 1.0f,
                                   1.0f - (static_cast<float>(y) + 0.5f) * 2.0f / sprite.height);
            const glm::vec3 colour = Picture(square * scale, pixel, back);
            for (float channel : {colour.r, colour.g, colour.b}) {
                sprite.rgba[i++] = static_cast<std::uint8_t>(std::lround(channel * 255.0f));
            }
            sprite.rgba[i++] = 255;
        }
    }
    return sprite;
}

}  // namespace brimtol
