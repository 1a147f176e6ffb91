/*
 * Checks how text is laid out in a box and what the font atlas supplies for it. Most tests build a
 * layout directly from a string and settings and compare pens, baselines and line widths; two go
 * through a Text in a scene to cover when the layout is rebuilt and how little of a clipped line
 * is laid out. The atlas tests cover glyph lookup, the choice of baked size and the refusal of bad
 * data. Ascent, descent and advances come per unit of font size, so the tests multiply the first
 * two by 50 to match the layouts.
 */
#include <gtest/gtest.h>

#include "engine/ui/font_atlas.h"
#include "engine/ui/text.h"
#include "engine/ui/text_layout.h"
#include "tests/engine/ui/ui_test_scene.h"

namespace engine {
namespace {

const FontAtlas& Font() {
    return FontAtlas::Default();
}

// Fixes the size at 50 with best fit left unset, so the expected values can be worked out from the
// font's metrics. Without wrap, the box affects where a line is placed but not where it breaks.
TextLayout Lay(std::string_view text, TextAnchor alignment, glm::vec2 box, bool wrap = false) {
    TextLayout layout;
    TextLayout::Settings settings;
    settings.fontSize = 50.0f;
    settings.alignment = alignment;
    settings.boxSize = box;
    settings.wrap = wrap;
    layout.Build(Font(), text, settings);
    return layout;
}

// The glyphs of each line, as text again (ASCII only).
std::vector<std::string> LineTexts(const TextLayout& layout) {
    std::vector<std::string> lines;
    for (const TextLayout::Line& line : layout.Lines()) {
        std::string text;
        // Lines do not hold their own glyphs: each is a range in the one array that the layout
        // shares among them.
        for (int i = line.first; i < line.first + line.count; ++i) {
            const int glyph = layout.Glyphs()[static_cast<std::size_t>(i)].glyph;
            // The layout keeps glyph indices, not characters, so each printable ASCII character is
            // looked up until the index matches. This relies on those characters having glyphs of
            // their own, as two that shared one would both be added.
            for (char32_t c = 32; c < 127; ++c) {
                if (Font().GlyphFor(c) == glyph) {
                    text.push_back(static_cast<char>(c));
                }
            }
        }
        lines.push_back(text);
    }
    return lines;
}

TEST(TextLayoutTest, AlignmentPlacesTheLineInItsBox) {
    const glm::vec2 box{600, 300};
    const float width = Lay("LEVEL 12", TextAnchor::UpperLeft, box).Lines()[0].width;
    // The bounds leave at least 200 units free in the box, so left, centre and right are clearly
    // different places.
    ASSERT_GT(width, 100.0f);
    ASSERT_LT(width, 400.0f);
    const float ascent = Font().Ascent() * 50.0f;
    const float descent = Font().Descent() * 50.0f;
    // The box has its origin at the lower left with y upwards, and descent is negative. With an
    // ascent of 40 and a descent of -10, the line is 50 high: upper puts the baseline at 300 - 40
    // = 260, middle at 150 + 25 - 40 = 135, and lower at 10.
    const struct {
        TextAnchor anchor;
        float left;
        float baseline;
    } cases[] = {
        {TextAnchor::UpperLeft, 0, 300 - ascent},
        {TextAnchor::UpperCenter, (600 - width) / 2, 300 - ascent},
        {TextAnchor::UpperRight, 600 - width, 300 - ascent},
        {TextAnchor::MiddleLeft, 0, 150 + (ascent - descent) / 2 - ascent},
        {TextAnchor::MiddleCenter, (600 - width) / 2, 150 + (ascent - descent) / 2 - ascent},
        {TextAnchor::LowerRight, 600 - width, -descent},
    };
    for (const auto& c : cases) {
        const TextLayout layout = Lay("LEVEL 12", c.anchor, box);
        ASSERT_EQ(layout.Lines().size(), 1u);
        EXPECT_NEAR(layout.Glyphs()[0].pen.x, c.left, 1e-3f) << static_cast<int>(c.anchor);
        EXPECT_NEAR(layout.Glyphs()[0].pen.y, c.baseline, 1e-3f) << static_cast<int>(c.anchor);
        // The last pen plus its advance is the right end of the line, which ties the reported
        // width to where the glyphs really are.
        EXPECT_NEAR(layout.Glyphs().back().pen.x + layout.Glyphs().back().advance, c.left + width,
                    1e-3f);
    }
}

TEST(TextLayoutTest, WrappingBreaksAtSpacesWithinTheWidth) {
    const float oneWord = Lay("LEADERBOARD", TextAnchor::UpperLeft, {}).Lines()[0].width;
    // The third width leaves one unit to spare after the first word, so the next word has to move
    // down. The space at a wrap belongs to neither line, while a newline breaks even where there
    // is plenty of room.
    const struct {
        const char* text;
        float width;
        std::vector<std::string> lines;
    } cases[] = {
        {"TAP TO PLAY", 10000, {"TAP TO PLAY"}},
        {"The Username Already Exists !", 500, {"The Username", "Already Exists !"}},
        {"LEADERBOARD IS HERE", oneWord + 1, {"LEADERBOARD", "IS HERE"}},
        {"one\ntwo three", 10000, {"one", "two three"}},
    };
    for (const auto& c : cases) {
        const TextLayout layout = Lay(c.text, TextAnchor::UpperCenter, {c.width, 100}, true);
        EXPECT_EQ(LineTexts(layout), c.lines) << c.text;
        float baseline = layout.Lines()[0].baseline;
        for (const TextLayout::Line& line : layout.Lines()) {
            EXPECT_LE(line.width, c.width + 1e-3f) << c.text;
            EXPECT_NEAR(line.baseline, baseline, 1e-3f) << c.text;
            EXPECT_NEAR(line.left, (c.width - line.width) / 2, 1e-3f) << c.text;
            // Lines go down the box, so each baseline is one line height lower than the one
            // before.
            baseline -= layout.LineHeight();
        }
    }
    EXPECT_EQ(
        LineTexts(Lay("The Username Already Exists !", TextAnchor::UpperLeft, {500, 100})).size(),
        1u)
        << "without wrap the line runs past the box";

    // A word longer than the box is cut between letters, none lost.
    const TextLayout cut = Lay("LEADERBOARD", TextAnchor::UpperLeft, {oneWord * 0.6f, 100}, true);
    const std::vector<std::string> pieces = LineTexts(cut);
    // At 0.6 of the word's width, one cut is enough: the rest is short enough for a second line.
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0] + pieces[1], "LEADERBOARD");
    EXPECT_LE(cut.Lines()[0].width, oneWord * 0.6f);
}

TEST(TextLayoutTest, BestFitTakesTheLargestSizeThatFitsDownToTheFloor) {
    // A floor of 0 lets the size shrink as far as it must. The last row is still too wide at its
    // floor of 26, so the size stays there and the text is allowed not to fit.
    const struct {
        const char* text;
        glm::vec2 box;
        bool wrap;
        float floor;
        bool fits;
    } cases[] = {
        {"12", {400, 100}, false, 0, true},
        {"2147483648", {92, 64}, false, 0, true},
        {"Level: -2147483648", {250, 92}, false, 16, true},
        {"one\ntwo\nthree", {1000, 100}, false, 0, true},
        {"Please Choose A Different Username !", {580, 90}, true, 20, true},
        {"1. Maximilian Longname", {310, 92}, false, 26, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TextLayout::Settings settings;
        settings.fontSize = 50.0f;
        settings.alignment = TextAnchor::MiddleCenter;
        settings.boxSize = c.box;
        settings.wrap = c.wrap;
        settings.bestFit = true;
        settings.minFontSize = c.floor;
        TextLayout fitted;
        fitted.Build(Font(), c.text, settings);
        EXPECT_EQ(fitted.Fits(c.box), c.fits);
        if (!c.fits) {
            EXPECT_EQ(fitted.FontSize(), c.floor);
            continue;
        }
        // The set font size is a ceiling: best fit shrinks text but does not enlarge it.
        EXPECT_LE(fitted.FontSize(), 50.0f);
        EXPECT_GE(fitted.Lines()[0].left, -1e-3f) << "centred within the box";
        // Only a size below the ceiling was limited by the box. There 2% more must overflow, so a
        // result of 30 means that 30.6 is too large; this bounds how coarse the search may be.
        if (fitted.FontSize() < 50.0f) {
            // A little larger no longer fits.
            settings.bestFit = false;
            settings.fontSize = fitted.FontSize() * 1.02f;
            TextLayout larger;
            larger.Build(Font(), c.text, settings);
            EXPECT_FALSE(larger.Fits(c.box)) << "size " << fitted.FontSize();
        }
    }
}

TEST(TextLayoutTest, ACaretCanStandBeforeAnyGlyph) {
    const TextLayout word = Lay("Al", TextAnchor::MiddleLeft, {600, 100});
    EXPECT_EQ(word.CaretPosition(0), word.Glyphs()[0].pen);
    EXPECT_EQ(word.CaretPosition(1), word.Glyphs()[1].pen);
    // An index equal to the number of glyphs is valid and stands for the end of the text, the same
    // place as the call without an index.
    EXPECT_EQ(word.CaretPosition(2), word.CaretPosition());
    EXPECT_GT(word.CaretPosition(1).x, word.CaretPosition(0).x + 10.0f);
}

TEST(TextLayoutTest, TheCaretStandsAfterTheLastCharacterSpacesIncluded) {
    const TextLayout empty = Lay("", TextAnchor::MiddleCenter, {600, 100});
    // An empty text still has a caret, placed by the alignment: the middle of a 600-unit box.
    EXPECT_NEAR(empty.CaretPosition().x, 300.0f, 1e-3f);
    const TextLayout word = Lay("Al", TextAnchor::MiddleLeft, {600, 100});
    const TextLayout spaced = Lay("Al ", TextAnchor::MiddleLeft, {600, 100});
    EXPECT_NEAR(word.CaretPosition().x, word.Lines()[0].width, 1e-3f);
    EXPECT_GT(spaced.CaretPosition().x, word.CaretPosition().x + 5.0f);
    // A trailing space moves the caret but is left out of the line's width, so typing one does not
    // shift aligned text.
    EXPECT_EQ(spaced.Lines()[0].width, word.Lines()[0].width);
}

TEST(TextLayoutTest, ATextRebuildsItsLayoutOnlyWhenSomethingChanged) {
    test::UiTestScene scene;
    Text* text = scene.Add<Text>("text", {0, 0}, {400, 100});
    text->SetText("LEVEL: 3");
    const std::uint64_t version = text->Version();
    text->SetText("LEVEL: 3");
    EXPECT_EQ(text->Version(), version);
    const float width = text->Layout().Lines()[0].width;
    // The fields are plain members with no setter to notice a change, so the change has to be
    // found when Version or Layout is next asked for.
    text->fontSize *= 2.0f;
    EXPECT_GT(text->Version(), version);
    EXPECT_NEAR(text->Layout().Lines()[0].width, width * 2.0f, 1e-2f);
    text->alignment = TextAnchor::UpperLeft;
    const std::uint64_t aligned = text->Version();
    EXPECT_GT(aligned, version);
    // Asking again with nothing changed must not count as a rebuild.
    EXPECT_EQ(text->Version(), aligned);
    text->bestFit = true;
    EXPECT_GT(text->Version(), aligned);
    // The fitted size shows only in the layout; the fontSize field keeps what was set.
    EXPECT_LT(text->Layout().FontSize(), text->fontSize) << "too large for its box now";
}

// A leaderboard row's name: aligned left, shrinking to a floor, clipped at its box. A name of a
// million letters shows and is laid out as its first two hundred are, whatever follows it.
TEST(TextLayoutTest, AClippedLineIsLaidOutOnlyAsFarAsItsBoxShowsIt) {
    const struct {
        TextAnchor alignment;
        bool bestFit;
    } cases[] = {
        {TextAnchor::MiddleLeft, true},
        {TextAnchor::UpperLeft, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bestFit ? "best fit" : "fixed size");
        test::UiTestScene scene;
        // Returns a Text owned by the scene, so the layouts referred to below last as long as the
        // scene does.
        const auto name = [&](const std::string& text) {
            Text* shown = scene.Add<Text>("name", {0, 0}, {310, 92});
            shown->fontSize = 44.0f;
            shown->alignment = c.alignment;
            shown->bestFit = c.bestFit;
            shown->minFontSize = 26.0f;
            shown->clipToRect = true;
            shown->SetText(text);
            return shown;
        };
        const TextLayout& huge = name("1. " + std::string(1000000, 'W') + "\nLevel 3")->Layout();
        const TextLayout& head = name("1. " + std::string(200, 'W') + "\nLevel 3")->Layout();
        EXPECT_EQ(huge.FontSize(), head.FontSize());
        EXPECT_EQ(huge.Fits({310, 92}), head.Fits({310, 92}));
        ASSERT_EQ(huge.Glyphs().size(), head.Glyphs().size());
        // Both strings run far past the box, so even the shorter one must stop well before its two
        // hundred letters.
        EXPECT_LT(huge.Glyphs().size(), 100u);
        for (std::size_t i = 0; i < huge.Glyphs().size(); ++i) {
            EXPECT_EQ(huge.Glyphs()[i].glyph, head.Glyphs()[i].glyph) << i;
            EXPECT_EQ(huge.Glyphs()[i].pen, head.Glyphs()[i].pen) << i;
        }
        // The cut ends at the line break: what follows it is still laid out as a line of its own.
        EXPECT_EQ(LineTexts(huge).back(), "Level 3");
    }
}

TEST(FontAtlasTest, BakesEveryGlyphItShowsAndFallsBackForTheRest) {
    const FontAtlas& font = Font();
    EXPECT_GT(font.Ascent(), 0.5f);
    EXPECT_LT(font.Descent(), 0.0f);
    // Characters without a glyph map to this one, so comparing with it tells whether a character
    // was really baked.
    const int replacement = font.GlyphFor(U'\uFFFD');
    for (char32_t c : {U'A', U'z', U'7', U'!', U'\u00E9', U'\u00DF'}) {
        const int glyph = font.GlyphFor(c);
        EXPECT_NE(glyph, replacement);
        EXPECT_GT(font.Advance(glyph), 0.2f);
        // Each baked size has its own copy of a glyph, so a missing one would show at some text
        // sizes only.
        for (int bake = 0; bake < static_cast<int>(FontAtlas::kBakeSizes.size()); ++bake) {
            EXPECT_FALSE(font.Quad(glyph, bake).IsEmpty());
        }
    }
    EXPECT_EQ(font.GlyphFor(U'\U0001F600'), replacement);
    // A space has nothing to draw, and so an empty quad.
    EXPECT_TRUE(font.Quad(font.GlyphFor(U' '), 0).IsEmpty());
    // Turns the texture coordinate into a whole pixel, then into a row-by-row index with one byte
    // per pixel. That pixel must be fully on.
    const glm::ivec2 white = glm::ivec2(font.WhiteUv() * glm::vec2(font.AtlasSize()));
    EXPECT_EQ(font.Pixels()[static_cast<std::size_t>(white.y * font.AtlasSize().x + white.x)], 255);
}

// Shrinking a larger bake is preferred to stretching a smaller one: an exact match keeps its
// index, and one unit more moves on to the next. Text above the largest bake has to make do with
// the last. The expectations need the sizes in rising order, with the third at least one unit
// above the second.
TEST(FontAtlasTest, PicksTheSmallestBakeAtLeastAsLargeAsTheText) {
    EXPECT_EQ(Font().BakeFor(10.0f), 0);
    EXPECT_EQ(Font().BakeFor(FontAtlas::kBakeSizes[1]), 1);
    EXPECT_EQ(Font().BakeFor(FontAtlas::kBakeSizes[1] + 1.0f), 2);
    EXPECT_EQ(Font().BakeFor(1000.0f), static_cast<int>(FontAtlas::kBakeSizes.size()) - 1);
}

TEST(FontAtlasTest, RefusesBytesThatAreNotAFontNamingThem) {
    const std::uint8_t junk[64] = {1, 2, 3};
    try {
        // The constructor reports failure by throwing, so getting past this line is itself the
        // failure. The name passed in must appear in the message, to tell which font was bad.
        FontAtlas atlas(junk, "broken.ttf");
        FAIL() << "accepted junk";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("broken.ttf"), std::string::npos) << error.what();
    }
}

}  // namespace
}  // namespace engine
