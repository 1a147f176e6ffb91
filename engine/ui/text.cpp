/*
 * Keeps a text's layout cached behind a version counter, which SetText() bumps directly and
 * Version() bumps when the public settings, writable without notice, differ from their last
 * snapshot.
 */
#include "engine/ui/text.h"

#include "engine/ui/font_atlas.h"
#include "engine/ui/rect_transform.h"

namespace engine {

void Text::SetText(std::string_view text) {
    if (text == text_) {
        return;
    }
    text_.assign(text);
    ++version_;
}

std::uint64_t Text::Version() const {
    const Snapshot now{fontSize, alignment, wrap, lineSpacing, bestFit, minFontSize, clipToRect};
    // Several edits between two reads count as one change, and a setting put back before the read
    // counts as none.
    if (!(now == seen_)) {
        seen_ = now;
        ++version_;
    }
    return version_;
}

const TextLayout& Text::LayoutFor(glm::vec2 boxSize) const {
    const std::uint64_t version = Version();
    // layoutVersion_ starts at 0 and version_ at 1, so the first call builds.
    if (version != layoutVersion_ || boxSize != layoutBox_) {
        TextLayout::Settings settings;
        settings.fontSize = fontSize;
        settings.alignment = alignment;
        settings.wrap = wrap;
        settings.boxSize = boxSize;
        settings.lineSpacing = lineSpacing;
        settings.bestFit = bestFit;
        settings.minFontSize = minFontSize;
        settings.clipped = clipToRect;
        layout_.Build(FontAtlas::Default(), text_, settings);
        layoutVersion_ = version;
        layoutBox_ = boxSize;
    }
    return layout_;
}

const TextLayout& Text::Layout() const {
    const RectTransform* rect = rectTransform();
    return LayoutFor(rect != nullptr ? rect->LocalSize() : glm::vec2(0.0f));
}

}  // namespace engine
