#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <glm/glm.hpp>

#include "engine/ui/graphic.h"
#include "engine/ui/text_anchor.h"
#include "engine/ui/text_layout.h"

namespace engine {

// A UTF-8 text drawn in the UI font inside its rectangle, in its colour. Characters
// the font lacks show as the replacement glyph. What does not fit runs past the
// rectangle unless the text shrinks to fit (bestFit) or is clipped to it.
class Text : public Graphic {
  public:
    // Canvas units: the height of the em at an element scale of 1.
    float fontSize = 64.0f;
    TextAnchor alignment = TextAnchor::MiddleCenter;
    // Break lines at the rectangle's width (always at '\n').
    bool wrap = false;
    // A multiple of the font's line height.
    float lineSpacing = 1.0f;
    // Shrink the font, from fontSize down to minFontSize at most, until the text fits
    // the rectangle; measured when the text or the rectangle changes, never per frame.
    bool bestFit = false;
    float minFontSize = 0.0f;
    // Glyphs, or the parts of them, outside the rectangle are not drawn; a line aligned left is
    // then laid out only as far as it can show (see TextLayout::Settings::clipped).
    bool clipToRect = false;

    const std::string& text() const { return text_; }
    // Setting the text it already has changes nothing and allocates nothing.
    void SetText(std::string_view text);

    // Bumps whenever the text or a setting of its layout (size, alignment, wrapping,
    // line spacing, best fit, clipping) has changed since it was last read, so caches keyed by it
    // stay valid otherwise.
    std::uint64_t Version() const;

    // The layout in a box of `boxSize` (the rectangle's own size), rebuilt only when
    // Version() or the box has changed since the last call.
    const TextLayout& LayoutFor(glm::vec2 boxSize) const;
    // The same for the rectangle the text has now.
    const TextLayout& Layout() const;

  private:
    struct Snapshot {
        float fontSize = 0.0f;
        TextAnchor alignment = TextAnchor::MiddleCenter;
        bool wrap = false;
        float lineSpacing = 0.0f;
        bool bestFit = false;
        float minFontSize = 0.0f;
        bool clipToRect = false;

        bool operator==(const Snapshot&) const = default;
    };

    std::string text_;
    mutable std::uint64_t version_ = 1;
    mutable Snapshot seen_;
    mutable TextLayout layout_;
    mutable std::uint64_t layoutVersion_ = 0;
    mutable glm::vec2 layoutBox_{-1.0f};
};

}  // namespace engine
