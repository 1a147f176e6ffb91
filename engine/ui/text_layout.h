#pragma once

#include <span>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/ui/text_anchor.h"

namespace engine {

class FontAtlas;

// Where the glyphs of a text land in a box: lines broken at '\n' and, when
// wrapping, at the last space that keeps a line within the box's width (a word
// longer than the width is broken between letters); each line aligned in the box.
// Units are those of the box (the font size is the em); positions are relative
// to the box's lower-left corner, y up. With best fit the font shrinks, down to a
// floor, until the lines fit the box. Building reuses the buffers, so a layout
// rebuilt for texts of a size seen before allocates nothing.
class TextLayout {
  public:
    struct Settings {
        float fontSize = 64.0f;
        TextAnchor alignment = TextAnchor::MiddleCenter;
        bool wrap = false;
        glm::vec2 boxSize{0.0f};
        float lineSpacing = 1.0f;
        // The largest size from minFontSize up to fontSize at which the text fits the box;
        // at minFontSize when none does.
        bool bestFit = false;
        float minFontSize = 0.0f;
        // Nothing outside the box is drawn. Then an unwrapped line aligned left is laid out only
        // until it has run past the box (at the smallest size best fit may take), so a huge
        // text costs what the part of it that shows costs, and fits and shows as it would whole.
        bool clipped = false;
    };
    // One glyph: its atlas slot, its pen position on the baseline and its advance.
    struct PlacedGlyph {
        int glyph = 0;
        glm::vec2 pen{0.0f};
        float advance = 0.0f;
    };
    // A line's glyphs are Glyphs()[first, first + count). Its width leaves out
    // trailing spaces; `end` is the pen position after its last glyph.
    struct Line {
        int first = 0;
        int count = 0;
        float left = 0.0f;
        float width = 0.0f;
        float end = 0.0f;
        float baseline = 0.0f;
    };

    void Build(const FontAtlas& font, std::string_view utf8, const Settings& settings);

    std::span<const PlacedGlyph> Glyphs() const { return glyphs_; }
    // At least one line, even for an empty text.
    std::span<const Line> Lines() const { return lines_; }
    float LineHeight() const { return lineHeight_; }
    // The size the glyphs were laid out at (below the asked size after a best fit).
    float FontSize() const { return fontSize_; }
    // Whether the block of lines (the widest line's width, the height from the first
    // line's ascent to the last line's descent) lies within a box of `boxSize`.
    bool Fits(glm::vec2 boxSize) const;
    // Where a caret after the last character stands, on the last line's baseline.
    glm::vec2 CaretPosition() const;
    // Where a caret before glyph `index` stands, on its line's baseline; after the last
    // glyph for an index past it. On one line without control characters, glyph and
    // code point indices agree.
    glm::vec2 CaretPosition(int index) const;

  private:
    void BuildAt(const FontAtlas& font, std::string_view utf8, const Settings& settings,
                 float fontSize);
    float BestFitSize(const FontAtlas& font, std::string_view utf8, const Settings& settings);
    void EndLine(int first, int last);
    void BreakLine(int lastSpace);
    void Align(const FontAtlas& font, const Settings& settings);
    void Compact();

    std::vector<PlacedGlyph> glyphs_;
    std::vector<Line> lines_;
    int lineStart_ = 0;
    int spaceGlyph_ = 0;
    float penX_ = 0.0f;
    float lineHeight_ = 0.0f;
    float fontSize_ = 0.0f;
    glm::vec2 extent_{0.0f};
};

}  // namespace engine
