/*
 * Compares the cut font with the whole one by baking an atlas from each and requiring equal
 * metrics, pixels, advances, quads and kerning. The cut is made for the atlas's own baked code
 * points, so both atlases should hold the same glyphs and can be compared index by index. A second
 * test feeds in unusable bytes and expects an exception naming the font.
 */
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ui/embedded_font.h"
#include "engine/ui/font_atlas.h"
#include "tools/web_assets/font_subset.h"

// The browser build draws its text from the UI font cut to the glyphs the game can show; it
// must draw and space them exactly as the whole font does.

namespace brimtol {
namespace {

std::vector<std::uint8_t> WholeFont() {
    const auto font = engine::EmbeddedFont();
    return {font.begin(), font.end()};
}

TEST(FontSubsetTest, TheCutFontBakesTheSameAtlasAsTheWholeOne) {
    const std::vector<std::uint8_t> whole = WholeFont();
    const std::vector<std::uint8_t> cut =
        FontSubset::Make(whole, engine::FontAtlas::BakedCodePoints(), "DejaVuSans-Bold.ttf");
    // Without this bound, a cut that simply returned the whole font would pass every comparison
    // below.
    EXPECT_LT(cut.size(), whole.size() / 5);

    const engine::FontAtlas expected(whole, "whole");
    const engine::FontAtlas actual(cut, "cut");
    EXPECT_EQ(actual.Ascent(), expected.Ascent());
    EXPECT_EQ(actual.Descent(), expected.Descent());
    EXPECT_EQ(actual.LineGap(), expected.LineGap());
    // These counts are asserted because the loops index both atlases by the whole font's glyph
    // count.
    ASSERT_EQ(actual.GlyphCount(), expected.GlyphCount());
    ASSERT_EQ(actual.AtlasSize(), expected.AtlasSize());
    EXPECT_TRUE(actual.Pixels() == expected.Pixels()) << "the glyphs are drawn differently";
    int kernedPairs = 0;
    for (int left = 0; left < expected.GlyphCount(); ++left) {
        EXPECT_EQ(actual.Advance(left), expected.Advance(left)) << left;
        for (int bake = 0; bake < static_cast<int>(engine::FontAtlas::kBakeSizes.size()); ++bake) {
            EXPECT_EQ(actual.Quad(left, bake).uvMin, expected.Quad(left, bake).uvMin) << left;
            EXPECT_EQ(actual.Quad(left, bake).max, expected.Quad(left, bake).max) << left;
        }
        // Kerning depends on order, so each pair is checked both ways round. The assertion stops
        // at the first difference instead of reporting thousands.
        for (int right = 0; right < expected.GlyphCount(); ++right) {
            const float kerning = expected.Kerning(left, right);
            kernedPairs += kerning != 0.0f ? 1 : 0;
            ASSERT_EQ(actual.Kerning(left, right), kerning) << left << ", " << right;
        }
    }
    // The check means something only if the font kerns.
    EXPECT_GT(kernedPairs, 100);
}

TEST(FontSubsetTest, BadFontsAreRefusedByName) {
    std::vector<std::uint8_t> truncated = WholeFont();
    truncated.resize(4096);
    // No bytes, filler bytes, and a real font cut short: the last begins like a good font, so a
    // look at its first bytes is not enough to refuse it.
    for (const std::vector<std::uint8_t>& bytes :
         {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>(64, 7), truncated}) {
        try {
            FontSubset::Make(bytes, {U'A'}, "bad.ttf");
            // Reached only if Make returns. An exception of another type is not caught here and
            // fails the test as well.
            ADD_FAILURE() << "accepted " << bytes.size() << " bytes";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find("bad.ttf"), std::string::npos) << error.what();
        }
    }
}

}  // namespace
}  // namespace brimtol
