/*
 * Renders small icon sprites through MakeIcon and judges them by their pixels rather than against
 * stored images. Coverage measures how much of a sprite is opaque and Difference how far two
 * silhouettes part, and the tests hold these shares against loose bounds. The last test looks at
 * the returned handles and sizes instead.
 */
#include <gtest/gtest.h>

#include "content/art/icons.h"

namespace brimtol {
namespace {

constexpr Icon kIcons[] = {Icon::SoundOn,  Icon::SoundOff,    Icon::MusicOn, Icon::MusicOff,
                           Icon::Settings, Icon::Services,    Icon::Share,   Icon::Facebook,
                           Icon::Twitter,  Icon::Leaderboard, Icon::Home,    Icon::RateStar,
                           Icon::Close};

double Coverage(const engine::Sprite& sprite) {
    double sum = 0.0;
    for (std::size_t i = 3; i < sprite.rgba.size(); i += 4) {
        sum += sprite.rgba[i] / 255.0;
    }
    return sum / (sprite.width * sprite.height);
}

// The share of pixels whose alpha differs by more than half.
double Difference(const engine::Sprite& a, const engine::Sprite& b) {
    // Both sprites must have the same size, because b is read at a's indices and the count is
    // divided by a's area.
    int differing = 0;
    for (std::size_t i = 3; i < a.rgba.size(); i += 4) {
        differing += std::abs(a.rgba[i] - b.rgba[i]) > 128 ? 1 : 0;
    }
    return static_cast<double>(differing) / (a.width * a.height);
}

TEST(IconsTest, EveryIconIsAWhiteShapeWithinItsSquare) {
    for (Icon icon : kIcons) {
        const auto sprite = MakeIcon(icon, 64);
        ASSERT_EQ(sprite->width, 64);
        ASSERT_EQ(sprite->rgba.size(), 64u * 64u * 4u);
        const double coverage = Coverage(*sprite);
        EXPECT_GT(coverage, 0.08) << static_cast<int>(icon);
        EXPECT_LT(coverage, 0.85) << static_cast<int>(icon);
        bool edgeClear = true;
        for (int i = 0; i < 64; ++i) {
            // Walks all four edges at once: for i = 1 the pixels are 1 in the top row, 4033 in the
            // bottom row, 64 in the left column and 127 in the right.
            for (int index : {i * 4, (63 * 64 + i) * 4, i * 64 * 4, (i * 64 + 63) * 4}) {
                edgeClear = edgeClear && sprite->rgba[static_cast<std::size_t>(index) + 3] < 128;
            }
        }
        EXPECT_TRUE(edgeClear) << "icon " << static_cast<int>(icon) << " touches its border";
        for (std::size_t i = 0; i < sprite->rgba.size(); i += 4) {
            ASSERT_EQ(sprite->rgba[i], 255);
        }
    }
}

TEST(IconsTest, NoTwoIconsLookAlike) {
    for (Icon a : kIcons) {
        for (Icon b : kIcons) {
            // Takes each unordered pair once; 0.03 of 4096 pixels means at least 123 must differ.
            if (a < b) {
                EXPECT_GT(Difference(*MakeIcon(a, 64), *MakeIcon(b, 64)), 0.03)
                    << static_cast<int>(a) << " and " << static_cast<int>(b);
            }
        }
    }
}

TEST(IconsTest, AnIconInUseIsSharedAndItsSizeIsKept) {
    const auto first = MakeIcon(Icon::Home, 96);
    // Compares handles, not pixels; first keeps the sprite in use meanwhile.
    EXPECT_EQ(MakeIcon(Icon::Home, 96), first);
    EXPECT_NE(MakeIcon(Icon::Home, 48), first);
    // A tiny request is raised, here from 2 to 8 pixels.
    EXPECT_EQ(MakeIcon(Icon::Close, 2)->width, 8);
}

}  // namespace
}  // namespace brimtol
