/*
 * Checks contrast ratios, blending over a backing colour and the choice of a readable shade. The
 * first test pins the luminance and ratio values that the shade test then relies on.
 */
#include <gtest/gtest.h>

#include "engine/ui/color_contrast.h"

namespace engine {
namespace {

constexpr Color kYellow{1.0f, 235.0f / 255.0f, 4.0f / 255.0f, 1.0f};
constexpr Color kGreen{0.0f, 1.0f, 0.0f, 1.0f};
constexpr Color kBlue{0.0f, 0.0f, 1.0f, 1.0f};
constexpr Color kRed{1.0f, 0.0f, 0.0f, 1.0f};
constexpr Color kGrey{0.5f, 0.5f, 0.5f, 1.0f};

TEST(ColorContrastTest, RatiosFollowTheRelativeLuminanceFormula) {
    const struct {
        Color a;
        Color b;
        float ratio;
    } cases[] = {
        {Color::Black(), Color::White(), 21.0f}, {Color::White(), Color::White(), 1.0f},
        {kYellow, Color::White(), 1.225f},       {kGreen, Color::White(), 1.372f},
        {kBlue, Color::Black(), 2.444f},         {kRed, Color::White(), 3.998f},
        {kGrey, Color::White(), 3.977f},
    };
    // The ratio is (lighter + 0.05) / (darker + 0.05) in relative luminance. Green on white is
    // 1.05 / 0.7652 = 1.372. Grey tests the gamma step: 0.5 decodes to a luminance of 0.214,
    // giving 1.05 / 0.264 = 3.977.
    for (const auto& c : cases) {
        EXPECT_NEAR(ContrastRatio(c.a, c.b), c.ratio, 2e-3f);
        EXPECT_NEAR(ContrastRatio(c.b, c.a), c.ratio, 2e-3f) << "either way round";
    }
    EXPECT_NEAR(RelativeLuminance(kGreen), 0.7152f, 1e-4f);
}

TEST(ColorContrastTest, ATranslucentColourIsJudgedAsDrawnOverItsBacking) {
    const Color over = CompositeOver(Color::Black().WithAlpha(0.25f), Color::White());
    // A quarter black over white leaves 0.75 of the white, and the result is opaque.
    EXPECT_NEAR(over.r, 0.75f, 1e-6f);
    EXPECT_EQ(over.a, 1.0f);
    EXPECT_EQ(CompositeOver(kRed, kBlue), kRed);
}

TEST(ColorContrastTest, AShadeGoesTheWayItsColourReadsBest) {
    // Yellow is far lighter than blue, so it contrasts more with black, and blue more with white.
    EXPECT_EQ(ContrastingShade(kYellow, 1.0f), Color::Black());
    EXPECT_EQ(ContrastingShade(kBlue, 1.0f), Color::White());
    for (const Color color : {kYellow, kGreen, kBlue, kRed, kGrey}) {
        // The second argument is how far to go: 0 keeps the colour, 1 reaches pure black or white.
        EXPECT_GT(ContrastRatio(color, ContrastingShade(color, 0.75f)), 3.9f);
        EXPECT_EQ(ContrastingShade(color, 0.0f), color);
    }
}

}  // namespace
}  // namespace engine
