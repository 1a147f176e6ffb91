#include <gtest/gtest.h>
#include <glm/glm.hpp>

#include "content/art/app_icon.h"

namespace brimtol {
namespace {

glm::ivec3 At(const engine::Sprite& icon, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * icon.width + x) * 4;
    return {icon.rgba[i], icon.rgba[i + 1], icon.rgba[i + 2]};
}

// Where the ball is drawn, as a share of the icon's side from its top left.
bool IsBall(glm::ivec3 colour) {
    return colour.r > 200 && colour.g > 120 && colour.b < 120;
}

TEST(AppIconTest, AnOpaqueSquareWithTheBallInsideTheMaskSafeZone) {
    for (const bool maskable : {false, true}) {
        const engine::Sprite icon = DrawAppIcon(192, maskable);
        ASSERT_EQ(icon.width, 192);
        ASSERT_EQ(icon.height, 192);
        ASSERT_EQ(icon.rgba.size(), 192u * 192u * 4u);
        for (std::size_t i = 3; i < icon.rgba.size(); i += 4) {
            ASSERT_EQ(icon.rgba[i], 255) << "maskable " << maskable;
        }
        // The corners are the background; the ball sits above the middle.
        EXPECT_FALSE(IsBall(At(icon, 2, 2)));
        int ball = 0;
        for (int y = 0; y < 192; ++y) {
            for (int x = 0; x < 192; ++x) {
                if (IsBall(At(icon, x, y))) {
                    ++ball;
                    // A launcher's mask always shows the circle of 40 % of the side round the
                    // middle.
                    const float dx = (x + 0.5f) / 192.0f - 0.5f;
                    const float dy = (y + 0.5f) / 192.0f - 0.5f;
                    EXPECT_LT(dx * dx + dy * dy, 0.4f * 0.4f) << x << ", " << y;
                    EXPECT_LT(y, 96) << "the ball is above the tower";
                }
            }
        }
        EXPECT_GT(ball, 192 * 192 / 100) << "maskable " << maskable;
    }
}

}  // namespace
}  // namespace brimtol
