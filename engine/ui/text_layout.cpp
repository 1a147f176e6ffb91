#include "engine/ui/text_layout.h"

#include <algorithm>
#include <limits>

#include "engine/ui/font_atlas.h"
#include "engine/ui/utf8.h"

namespace engine {

namespace {

// A line may run this far past the box before it wraps, so a text measured to fit
// exactly is not broken by rounding.
constexpr float kWrapTolerance = 1e-3f;
// Halvings of the size range when a wrapped text is fitted: a size within 1/4096 of
// the range below the largest that fits.
constexpr int kFitSteps = 12;

int Column(TextAnchor anchor) {
    return static_cast<int>(anchor) % 3;
}

int Row(TextAnchor anchor) {
    return static_cast<int>(anchor) / 3;
}

// How far along a line at `fontSize` is worth laying out: beyond this pen position nothing of
// it can show. Only a clipped, unwrapped line aligned left has such an end, since its start
// stays put whatever its length. With best fit it is where the line would leave the box at the
// floor: a line cut there cannot fit at any size, so the fit comes out at the floor, as it would
// for the whole line. An em of slack keeps glyphs whose ink starts left of their pen.
float LayoutEnd(const TextLayout::Settings& settings, float fontSize) {
    constexpr float kNoEnd = std::numeric_limits<float>::infinity();
    if (!settings.clipped || settings.wrap || Column(settings.alignment) != 0) {
        return kNoEnd;
    }
    float scale = 1.0f;
    if (settings.bestFit) {
        const float floor = std::max(0.0f, std::min(settings.minFontSize, settings.fontSize));
        if (floor <= 0.0f) {
            return kNoEnd;
        }
        scale = fontSize / floor;
    }
    return (std::max(settings.boxSize.x, 0.0f) + fontSize) * scale;
}

}  // namespace

void TextLayout::Build(const FontAtlas& font, std::string_view utf8, const Settings& settings) {
    BuildAt(font, utf8, settings, settings.fontSize);
    if (settings.bestFit && !Fits(settings.boxSize)) {
        BuildAt(font, utf8, settings, BestFitSize(font, utf8, settings));
    }
}

bool TextLayout::Fits(glm::vec2 boxSize) const {
    return extent_.x <= boxSize.x + kWrapTolerance && extent_.y <= boxSize.y + kWrapTolerance;
}

float TextLayout::BestFitSize(const FontAtlas& font, std::string_view utf8,
                              const Settings& settings) {
    const float floor = std::max(0.0f, std::min(settings.minFontSize, settings.fontSize));
    if (!settings.wrap) {
        // One line per '\n' at any size, and every measure grows in proportion to the size.
        const glm::vec2 room =
            glm::max(settings.boxSize, glm::vec2(0.0f)) / glm::max(extent_, glm::vec2(1e-6f));
        return std::max(floor, fontSize_ * std::min(room.x, room.y));
    }
    // Wrapping breaks lines differently at each size: halve the range instead.
    float fitting = floor;
    float tooLarge = settings.fontSize;
    for (int step = 0; step < kFitSteps; ++step) {
        const float size = 0.5f * (fitting + tooLarge);
        BuildAt(font, utf8, settings, size);
        if (Fits(settings.boxSize)) {
            fitting = size;
        } else {
            tooLarge = size;
        }
    }
    return fitting;
}

void TextLayout::BuildAt(const FontAtlas& font, std::string_view utf8, const Settings& settings,
                         float fontSize) {
    glyphs_.clear();
    lines_.clear();
    lineStart_ = 0;
    penX_ = 0.0f;
    fontSize_ = fontSize;
    spaceGlyph_ = font.GlyphFor(U' ');
    const float lineEnd = LayoutEnd(settings, fontSize);
    int previous = -1;
    int lastSpace = -1;
    for (std::size_t offset = 0; offset < utf8.size();) {
        const utf8::Decoded decoded = utf8::DecodeAt(utf8, offset);
        offset += decoded.length;
        const char32_t c = decoded.codePoint;
        if (c == U'\n') {
            EndLine(lineStart_, static_cast<int>(glyphs_.size()));
            lineStart_ = static_cast<int>(glyphs_.size());
            penX_ = 0.0f;
            previous = -1;
            lastSpace = -1;
            continue;
        }
        if (c < 0x20 || c == 0x7F) {
            continue;
        }
        const int glyph = font.GlyphFor(c);
        const float advance = font.Advance(glyph) * fontSize_;
        float kerning = previous >= 0 ? font.Kerning(previous, glyph) * fontSize_ : 0.0f;
        const bool lineHasGlyphs = static_cast<int>(glyphs_.size()) > lineStart_;
        if (settings.wrap && c != U' ' && lineHasGlyphs &&
            penX_ + kerning + advance > settings.boxSize.x + kWrapTolerance) {
            BreakLine(lastSpace);
            lastSpace = -1;
            if (static_cast<int>(glyphs_.size()) == lineStart_) {
                kerning = 0.0f;
            }
        }
        glyphs_.push_back({glyph, glm::vec2(penX_ + kerning, 0.0f), advance});
        penX_ += kerning + advance;
        previous = glyph;
        if (c == U' ') {
            lastSpace = static_cast<int>(glyphs_.size()) - 1;
        }
        if (penX_ > lineEnd) {
            // Nothing more of this line can show: go on at the next one.
            offset = std::min(utf8.find('\n', offset), utf8.size());
        }
    }
    EndLine(lineStart_, static_cast<int>(glyphs_.size()));
    Align(font, settings);
    Compact();
}

void TextLayout::BreakLine(int lastSpace) {
    const int size = static_cast<int>(glyphs_.size());
    if (lastSpace <= lineStart_) {
        // No space to break at: the word itself is cut here.
        EndLine(lineStart_, size);
        lineStart_ = size;
        penX_ = 0.0f;
        return;
    }
    // The space itself belongs to neither line; the glyphs after it move down.
    EndLine(lineStart_, lastSpace);
    lineStart_ = lastSpace + 1;
    const float shift =
        lineStart_ < size ? glyphs_[static_cast<std::size_t>(lineStart_)].pen.x : penX_;
    for (int i = lineStart_; i < size; ++i) {
        glyphs_[static_cast<std::size_t>(i)].pen.x -= shift;
    }
    penX_ -= shift;
}

void TextLayout::EndLine(int first, int last) {
    Line line;
    line.first = first;
    line.count = last - first;
    line.end = last > first ? glyphs_[static_cast<std::size_t>(last - 1)].pen.x +
                                  glyphs_[static_cast<std::size_t>(last - 1)].advance
                            : 0.0f;
    int visible = last;
    while (visible > first && glyphs_[static_cast<std::size_t>(visible - 1)].glyph == spaceGlyph_) {
        --visible;
    }
    const PlacedGlyph* lastVisible =
        visible > first ? &glyphs_[static_cast<std::size_t>(visible - 1)] : nullptr;
    line.width = lastVisible != nullptr ? lastVisible->pen.x + lastVisible->advance : 0.0f;
    lines_.push_back(line);
}

void TextLayout::Align(const FontAtlas& font, const Settings& settings) {
    const float ascent = font.Ascent() * fontSize_;
    const float descent = font.Descent() * fontSize_;
    lineHeight_ = (ascent - descent + font.LineGap() * fontSize_) * settings.lineSpacing;
    const float between = lineHeight_ * static_cast<float>(lines_.size() - 1);
    const float blockHeight = between + ascent - descent;
    extent_ = {0.0f, blockHeight};
    for (const Line& line : lines_) {
        extent_.x = std::max(extent_.x, line.width);
    }
    float baseline = 0.0f;
    switch (Row(settings.alignment)) {
        case 0:
            baseline = settings.boxSize.y - ascent;
            break;
        case 1:
            baseline = (settings.boxSize.y + blockHeight) * 0.5f - ascent;
            break;
        default:
            baseline = between - descent;
            break;
    }
    const float column = static_cast<float>(Column(settings.alignment)) * 0.5f;
    for (Line& line : lines_) {
        line.left = (settings.boxSize.x - line.width) * column;
        line.baseline = baseline;
        for (int i = line.first; i < line.first + line.count; ++i) {
            glyphs_[static_cast<std::size_t>(i)].pen += glm::vec2(line.left, baseline);
        }
        baseline -= lineHeight_;
    }
}

void TextLayout::Compact() {
    // Break spaces sit between lines in the buffer; close the gaps so each line's
    // glyphs follow the previous line's.
    int write = 0;
    for (Line& line : lines_) {
        for (int i = 0; i < line.count; ++i) {
            glyphs_[static_cast<std::size_t>(write + i)] =
                glyphs_[static_cast<std::size_t>(line.first + i)];
        }
        line.first = write;
        write += line.count;
    }
    glyphs_.resize(static_cast<std::size_t>(write));
}

glm::vec2 TextLayout::CaretPosition() const {
    const Line& last = lines_.back();
    return {last.left + last.end, last.baseline};
}

glm::vec2 TextLayout::CaretPosition(int index) const {
    if (index >= static_cast<int>(glyphs_.size())) {
        return CaretPosition();
    }
    return glyphs_[static_cast<std::size_t>(std::max(index, 0))].pen;
}

}  // namespace engine
