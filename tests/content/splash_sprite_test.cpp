/*
 * Checks the splash sprite by reading its pixels: white throughout, opaque in the middle, clear in
 * the corners and cut by an uneven rim. The rim is measured by walking outward from the centre
 * until alpha drops below half.
 */
#include "content/art/splash_sprite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include <glm/gtc/constants.hpp>

namespace brimtol {
namespace {

// Alpha of the pixel at (x, y).
int AlphaAt(const engine::Sprite& sprite, int x, int y) {
    // Four bytes per pixel, row after row, alpha last: at width 128, pixel (1, 0) has its alpha at
    // byte 7.
    return sprite.rgba[static_cast<std::size_t>((y * sprite.width + x) * 4 + 3)];
}

TEST(SplashSpriteTest, IsAWhiteBlobWithARaggedRim) {
    const int size = 128;
    const auto splash = BuildSplashSprite(size);
    ASSERT_EQ(splash->width, size);
    ASSERT_EQ(splash->height, size);
    ASSERT_EQ(splash->rgba.size(), static_cast<std::size_t>(size * size * 4));
    for (std::size_t i = 0; i < splash->rgba.size(); i += 4) {
        ASSERT_EQ(splash->rgba[i], 255);
        ASSERT_EQ(splash->rgba[i + 1], 255);
        ASSERT_EQ(splash->rgba[i + 2], 255);
    }
    EXPECT_EQ(AlphaAt(*splash, size / 2, size / 2), 255);
    for (const auto& [x, y] :
         {std::pair{0, 0}, {size - 1, 0}, {0, size - 1}, {size - 1, size - 1}}) {
        EXPECT_EQ(AlphaAt(*splash, x, y), 0);
    }
    // Distance from the centre to the rim along many directions: uneven, not a disc.
    float nearest = 1e9f;
    float farthest = 0.0f;
    for (int i = 0; i < 64; ++i) {
        const float angle = glm::two_pi<float>() * i / 64.0f;
        float r = 0.0f;
        // At size 128 the walk ends once r reaches 63, so no direction reads outside the sprite.
        while (r < size / 2 - 1 &&
               AlphaAt(*splash, size / 2 + static_cast<int>(r * std::cos(angle)),
                       size / 2 + static_cast<int>(r * std::sin(angle))) >= 128) {
            r += 0.5f;
        }
        nearest = std::min(nearest, r);
        farthest = std::max(farthest, r);
    }
    // More than 6.4 pixels at size 128.
    EXPECT_GT(farthest - nearest, 0.1f * size / 2);
    // A second build gives the same bytes, so the ragged shape is repeatable.
    EXPECT_EQ(BuildSplashSprite(size)->rgba, splash->rgba);
}

}  // namespace
}  // namespace brimtol
