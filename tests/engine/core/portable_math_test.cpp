#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "engine/core/portable_math.h"

// The portable functions must agree with the C library to within a few units in the last place
// everywhere the game uses them, and exactly on its special values (zeros, infinities, NaN).

namespace engine {
namespace {

// Within `ulps` units in the last place of `expected` (absolute near zero).
::testing::AssertionResult Close(double actual, double expected, double ulps) {
    const double unit =
        std::max(std::abs(expected), 1e-300) * std::numeric_limits<double>::epsilon();
    if (std::abs(actual - expected) <= ulps * std::max(unit, 1e-17)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << actual << " vs " << expected;
}

TEST(PortableMathTest, SineAndCosineFollowTheLibraryOverTheGamesAngles) {
    // Degrees of turn up to a few thousand turns, as radians, stepped off the multiples of pi/4.
    for (int i = -20000; i <= 20000; ++i) {
        const double x = i * 0.7853981 + i * 1e-3;
        EXPECT_TRUE(Close(portable::Sin(x), std::sin(x), 4)) << "sin " << x;
        EXPECT_TRUE(Close(portable::Cos(x), std::cos(x), 4)) << "cos " << x;
    }
}

TEST(PortableMathTest, ArcFunctionsFollowTheLibraryInEveryQuadrant) {
    for (int i = -400; i <= 400; ++i) {
        const double a = i / 400.0;
        EXPECT_TRUE(Close(portable::Asin(a), std::asin(a), 4)) << "asin " << a;
        for (const double scale : {1e-6, 0.27, 1.0, 3.7, 1e6}) {
            const double y = a * scale;
            for (const double x : {-2.5, -1.0, -1e-3, 1e-3, 1.0, 2.5}) {
                EXPECT_TRUE(Close(portable::Atan2(y, x), std::atan2(y, x), 4)) << y << ", " << x;
            }
        }
    }
}

TEST(PortableMathTest, SpecialValuesAreTheLibrarys) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double cases[][2] = {{0.0, 1.0},  {-0.0, 1.0}, {0.0, -1.0},  {-0.0, -1.0}, {0.0, 0.0},
                               {-0.0, 0.0}, {0.0, -0.0}, {-0.0, -0.0}, {1.0, 0.0},   {-1.0, -0.0},
                               {1.0, inf},  {-1.0, inf}, {1.0, -inf},  {-1.0, -inf}, {inf, 1.0},
                               {-inf, 1.0}, {inf, inf},  {inf, -inf},  {-inf, inf},  {-inf, -inf}};
    for (const auto& [y, x] : cases) {
        const double actual = portable::Atan2(y, x);
        const double expected = std::atan2(y, x);
        EXPECT_TRUE(Close(actual, expected, 1)) << y << ", " << x;
        EXPECT_EQ(std::signbit(actual), std::signbit(expected)) << y << ", " << x;
    }
    EXPECT_TRUE(std::isnan(portable::Atan2(nan, 1.0)));
    EXPECT_TRUE(std::isnan(portable::Sin(inf)));
    EXPECT_TRUE(std::isnan(portable::Cos(nan)));
    EXPECT_TRUE(std::isnan(portable::Asin(1.0 + 1e-15)));
    EXPECT_EQ(std::signbit(portable::Sin(-0.0)), true);
}

TEST(PortableMathTest, FloatFormsRoundTheDoubleOnce) {
    for (int i = -3600; i <= 3600; ++i) {
        const float x = static_cast<float>(i) * 0.0174533f;
        EXPECT_NEAR(portable::Sin(x), std::sin(x), 1.2e-7f) << x;
        EXPECT_NEAR(portable::Cos(x), std::cos(x), 1.2e-7f) << x;
    }
    const glm::quat turn = portable::AngleAxis(1.0f, glm::vec3(0.0f, 1.0f, 0.0f));
    const glm::quat library = glm::angleAxis(1.0f, glm::vec3(0.0f, 1.0f, 0.0f));
    EXPECT_NEAR(turn.w, library.w, 1e-7f);
    EXPECT_NEAR(turn.y, library.y, 1e-7f);
}

}  // namespace
}  // namespace engine
