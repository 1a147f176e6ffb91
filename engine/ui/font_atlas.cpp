/*
 * Turns the bytes of a TrueType font into the metrics, coverage bitmap and quad table that text is
 * laid out and drawn from. The constructor fills codePoints_, then InitMetrics builds the
 * per-glyph tables, then Bake packs the bitmap and the quads. A code point's index in codePoints_
 * is its glyph slot, and fontGlyphs_, advances_ and quads_ are all laid out by that slot, so their
 * order must stay in step. Lookups afterwards read these tables, except Kerning, which goes back
 * to the font's own bytes.
 */
#include "engine/ui/font_atlas.h"

#include <algorithm>
#include <stdexcept>

#include "engine/ui/embedded_font.h"

// The stb implementations are private to this file (STB*_STATIC), so no other user
// of stb in the program can clash with them. Their code is not ours to keep warning-free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define STB_RECT_PACK_IMPLEMENTATION
#define STBRP_STATIC
#include <stb/stb_rect_pack.h>
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace engine {

struct FontAtlas::Font {
    stbtt_fontinfo info{};
    const std::uint8_t* data = nullptr;
    float emScale = 0.0f;  // ems per font unit
};

namespace {

constexpr char32_t kReplacementCodePoint = 0xFFFD;
// Empty texels between packed glyphs, so a filtered sample at one glyph's edge does not pick up
// its neighbour.
constexpr int kPadding = 2;
constexpr int kWhiteBlock = 4;

// Doubles the shorter side, keeping the atlas no taller than wide.
glm::ivec2 NextAtlasSize(glm::ivec2 size) {
    // From 1024x1024 this gives 2048x1024, 2048x2048, 4096x2048 and 4096x4096; the next step, 8192
    // wide, ends the loop in Bake.
    return size.x > size.y ? glm::ivec2(size.x, size.y * 2) : glm::ivec2(size.x * 2, size.y);
}

}  // namespace

// The order must stay ascending because GlyphFor searches it by halves, and the replacement
// character must stay last because InitMetrics takes the last slot for it. The three groups give
// 95 + 96 + 11 = 202 slots.
std::vector<char32_t> FontAtlas::BakedCodePoints() {
    std::vector<char32_t> codePoints;
    for (char32_t c = 0x20; c <= 0x7E; ++c) {
        codePoints.push_back(c);
    }
    for (char32_t c = 0xA0; c <= 0xFF; ++c) {
        codePoints.push_back(c);
    }
    for (char32_t c : {U'\u2013', U'\u2014', U'\u2018', U'\u2019', U'\u201C', U'\u201D', U'\u2022',
                       U'\u2026', U'\u20AC', U'\u2122', kReplacementCodePoint}) {
        codePoints.push_back(c);
    }
    return codePoints;
}

FontAtlas::FontAtlas(std::span<const std::uint8_t> ttf, const std::string& name)
    : font_(std::make_unique<Font>()), codePoints_(BakedCodePoints()) {
    font_->data = ttf.data();
    // Empty input gets -1 directly, so stb never reads from an empty span.
    const int offset = ttf.empty() ? -1 : stbtt_GetFontOffsetForIndex(ttf.data(), 0);
    if (offset < 0 || stbtt_InitFont(&font_->info, ttf.data(), offset) == 0) {
        throw std::runtime_error("font " + name + ": not a TrueType font");
    }
    InitMetrics(name);
    Bake(name);
}

FontAtlas::~FontAtlas() = default;

const FontAtlas& FontAtlas::Default() {
    static const FontAtlas atlas(EmbeddedFont(), "DejaVuSans-Bold.ttf (built in)");
    return atlas;
}

void FontAtlas::InitMetrics(const std::string& name) {
    // Scaling one em to one pixel yields ems per font unit: with 2048 units per em, an advance of
    // 1024 becomes 0.5.
    font_->emScale = stbtt_ScaleForMappingEmToPixels(&font_->info, 1.0f);
    int ascent = 0;
    int descent = 0;
    int lineGap = 0;
    stbtt_GetFontVMetrics(&font_->info, &ascent, &descent, &lineGap);
    ascent_ = static_cast<float>(ascent) * font_->emScale;
    descent_ = static_cast<float>(descent) * font_->emScale;
    lineGap_ = static_cast<float>(lineGap) * font_->emScale;
    if (ascent_ <= descent_) {
        throw std::runtime_error("font " + name + ": no usable vertical metrics");
    }
    for (char32_t c : codePoints_) {
        // A code point the font lacks yields glyph 0, the font's missing-glyph shape, so it still
        // gets a slot and the tables stay aligned.
        const int glyph = stbtt_FindGlyphIndex(&font_->info, static_cast<int>(c));
        int advance = 0;
        int bearing = 0;
        stbtt_GetGlyphHMetrics(&font_->info, glyph, &advance, &bearing);
        fontGlyphs_.push_back(glyph);
        advances_.push_back(static_cast<float>(advance) * font_->emScale);
    }
    replacementGlyph_ = static_cast<int>(codePoints_.size()) - 1;
}

void FontAtlas::Bake(const std::string& name) {
    const int count = static_cast<int>(codePoints_.size());
    std::vector<stbtt_packedchar> packed(kBakeSizes.size() * codePoints_.size());
    // The ranges below keep raw pointers into this vector and into packed, so neither may be
    // resized before packing ends.
    std::vector<int> codePointsAsInt(codePoints_.begin(), codePoints_.end());
    std::vector<stbtt_pack_range> ranges;
    for (std::size_t b = 0; b < kBakeSizes.size(); ++b) {
        stbtt_pack_range range{};
        // STBTT_POINT_SIZE makes stb measure the size per em rather than from ascent to descent,
        // which is what lets the quads be converted to ems by dividing by the bake size.
        range.font_size = STBTT_POINT_SIZE(kBakeSizes[b]);
        range.array_of_unicode_codepoints = codePointsAsInt.data();
        range.num_chars = count;
        range.chardata_for_range = packed.data() + b * codePoints_.size();
        ranges.push_back(range);
    }
    // Grow the atlas until every bake fits; the last rows stay free for the white block.
    for (glm::ivec2 size{1024, 1024}; size.x <= 4096; size = NextAtlasSize(size)) {
        // Each attempt starts from a blank bitmap of the new size, dropping whatever a failed
        // attempt had drawn.
        pixels_.assign(static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y), 0);
        stbtt_pack_context context;
        // The packer is told of 6 rows fewer (4 for the white block, 2 of padding), so at height
        // 1024 it uses only 1018.
        if (stbtt_PackBegin(&context, pixels_.data(), size.x, size.y - kWhiteBlock - kPadding,
                            size.x, kPadding, nullptr) == 0) {
            break;
        }
        const int fitted = stbtt_PackFontRanges(&context, font_->data, 0, ranges.data(),
                                                static_cast<int>(ranges.size()));
        stbtt_PackEnd(&context);
        if (fitted != 0) {
            atlasSize_ = size;
            break;
        }
    }
    // The size is set only after a complete pack, so zero means that no attempt succeeded.
    if (atlasSize_.x == 0) {
        throw std::runtime_error("font " + name + ": glyphs do not fit a 4096-texel atlas");
    }
    for (int y = atlasSize_.y - kWhiteBlock; y < atlasSize_.y; ++y) {
        std::fill_n(pixels_.begin() + y * atlasSize_.x, kWhiteBlock, std::uint8_t{255});
    }
    const glm::vec2 texel = 1.0f / glm::vec2(atlasSize_);
    // The centre of the 4x4 block in the bottom-left corner: texel position (2, 1022) in a
    // 1024x1024 atlas. Being two texels from the block's edges, a filtered sample there reads full
    // coverage.
    whiteUv_ = glm::vec2(kWhiteBlock / 2, atlasSize_.y - kWhiteBlock / 2) * texel;

    quads_.resize(packed.size());
    for (int g = 0; g < count; ++g) {
        for (std::size_t b = 0; b < kBakeSizes.size(); ++b) {
            const stbtt_packedchar& p =
                packed[b * codePoints_.size() + static_cast<std::size_t>(g)];
            // Packed data is grouped by bake, quads by glyph: slot 10 at bake 2 moves from index 2
            // * 202 + 10 = 414 to 10 * 4 + 2 = 42.
            GlyphQuad& quad = quads_[static_cast<std::size_t>(g) * kBakeSizes.size() + b];
            const float toEm = 1.0f / kBakeSizes[b];
            // stb's offsets run downwards, so the negated bottom becomes the minimum: at bake size
            // 40, yoff -30 and yoff2 10 give y from -0.25 to 0.75.
            quad.min = glm::vec2(p.xoff, -p.yoff2) * toEm;
            quad.max = glm::vec2(p.xoff2, -p.yoff) * toEm;
            quad.uvMin = glm::vec2(p.x0, p.y0) * texel;
            quad.uvMax = glm::vec2(p.x1, p.y1) * texel;
        }
    }
}

int FontAtlas::GlyphFor(char32_t codePoint) const {
    const auto found = std::lower_bound(codePoints_.begin(), codePoints_.end(), codePoint);
    // The search stops at the first entry not below the code point: 'A' finds slot 33, while 0x7F
    // stops at 0xA0 and so gets the replacement.
    if (found == codePoints_.end() || *found != codePoint) {
        return replacementGlyph_;
    }
    return static_cast<int>(found - codePoints_.begin());
}

float FontAtlas::Kerning(int left, int right) const {
    // Takes slots, not code points; fontGlyphs_ maps them to the font's own glyph indices.
    const int units =
        stbtt_GetGlyphKernAdvance(&font_->info, fontGlyphs_[static_cast<std::size_t>(left)],
                                  fontGlyphs_[static_cast<std::size_t>(right)]);
    return static_cast<float>(units) * font_->emScale;
}

int FontAtlas::BakeFor(float pixelsPerEm) const {
    for (std::size_t b = 0; b < kBakeSizes.size(); ++b) {
        // Relies on kBakeSizes ascending: 24 picks bake 0, 30 picks bake 1 (size 40), and 200
        // falls through to the last bake, which is then scaled up.
        if (kBakeSizes[b] >= pixelsPerEm) {
            return static_cast<int>(b);
        }
    }
    return static_cast<int>(kBakeSizes.size()) - 1;
}

const FontAtlas::GlyphQuad& FontAtlas::Quad(int glyph, int bake) const {
    return quads_[static_cast<std::size_t>(glyph) * kBakeSizes.size() +
                  static_cast<std::size_t>(bake)];
}

}  // namespace engine
