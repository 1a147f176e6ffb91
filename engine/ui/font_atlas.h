#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

// A TrueType font baked at start-up into one coverage atlas (one byte per texel) at
// a few sizes; a text is drawn from the smallest bake at least as large as its size
// on screen, scaled down a little. Metrics are in ems (fractions of the font size),
// so layout does not depend on the bake. The atlas also holds a fully covered
// block, so plain rectangles share its texture with text.
class FontAtlas {
  public:
    static constexpr std::array<float, 4> kBakeSizes{24.0f, 40.0f, 64.0f, 104.0f};

    // A baked glyph: its box relative to the pen on the baseline (ems, y up) and
    // its texture coordinates (v down from the atlas's first row).
    struct GlyphQuad {
        glm::vec2 min{0.0f};
        glm::vec2 max{0.0f};
        glm::vec2 uvMin{0.0f};
        glm::vec2 uvMax{0.0f};

        bool IsEmpty() const { return max.x <= min.x || max.y <= min.y; }
    };

    // Bakes the font in `ttf`, which must outlive the atlas. Throws
    // std::runtime_error naming `name` when the bytes are not a usable font.
    FontAtlas(std::span<const std::uint8_t> ttf, const std::string& name);
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    // The UI font (DejaVu Sans Bold, built into the program), baked on first use.
    static const FontAtlas& Default();
    // The code points every atlas bakes, in order: printable ASCII, Latin-1 and the
    // typographic marks a game text may use, the replacement character last. Others draw as
    // the replacement character, so a font needs no more glyphs than these.
    static std::vector<char32_t> BakedCodePoints();

    // Vertical metrics in ems; the descent is negative.
    float Ascent() const { return ascent_; }
    float Descent() const { return descent_; }
    float LineGap() const { return lineGap_; }

    // The glyph slot for a code point: its own when baked, else the replacement
    // glyph.
    int GlyphFor(char32_t codePoint) const;
    int GlyphCount() const { return static_cast<int>(codePoints_.size()); }
    float Advance(int glyph) const { return advances_[static_cast<std::size_t>(glyph)]; }
    // Extra advance between two glyphs (ems; usually 0 or negative).
    float Kerning(int left, int right) const;

    // The bake to draw a glyph from at `pixelsPerEm` pixels on screen.
    int BakeFor(float pixelsPerEm) const;
    const GlyphQuad& Quad(int glyph, int bake) const;

    glm::ivec2 AtlasSize() const { return atlasSize_; }
    // Row-major coverage, first row at v = 0.
    const std::vector<std::uint8_t>& Pixels() const { return pixels_; }
    // Texture coordinates inside the fully covered block.
    glm::vec2 WhiteUv() const { return whiteUv_; }

  private:
    struct Font;

    void InitMetrics(const std::string& name);
    void Bake(const std::string& name);

    std::unique_ptr<Font> font_;
    std::vector<char32_t> codePoints_;
    std::vector<int> fontGlyphs_;
    std::vector<float> advances_;
    // kBakeSizes.size() quads per glyph, glyph-major.
    std::vector<GlyphQuad> quads_;
    int replacementGlyph_ = 0;
    float ascent_ = 0.0f;
    float descent_ = 0.0f;
    float lineGap_ = 0.0f;
    glm::ivec2 atlasSize_{0};
    std::vector<std::uint8_t> pixels_;
    glm::vec2 whiteUv_{0.0f};
};

}  // namespace engine
