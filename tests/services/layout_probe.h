#pragma once

#include <algorithm>
#include <ostream>
#include <string_view>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/game_object.h"
#include "engine/ui/color_contrast.h"
#include "engine/ui/font_atlas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

// Reading a built layout back: its objects by name, where its texts' glyphs land, and the
// colour behind a graphic, for tests of overlap and contrast on the real screens.

namespace brimtol::test {

using Rect = engine::RectTransform::Rect;

// The first object named `name` in the subtree of `root` (inactive ones included).
inline engine::GameObject* FindByName(const engine::Transform& root, std::string_view name) {
    if (root.gameObject().name() == name) {
        return &root.gameObject();
    }
    for (int i = 0; i < root.ChildCount(); ++i) {
        if (engine::GameObject* found = FindByName(*root.GetChild(i), name)) {
            return found;
        }
    }
    return nullptr;
}

template <class T>
T* Find(const engine::Transform& root, std::string_view name) {
    engine::GameObject* object = FindByName(root, name);
    return object != nullptr ? object->GetComponent<T>() : nullptr;
}

inline Rect RectOf(const engine::Component& element) {
    return element.gameObject().GetComponent<engine::RectTransform>()->CanvasRect();
}

// Where the text's lines stand on the canvas, as laid out: from the leftmost line start to
// the widest line's end, from the first line's ascent to the last line's descent; cut to the
// text's rectangle when it is clipped to it. Empty for an empty text.
inline Rect InkRect(const engine::Text& text) {
    const engine::TextLayout& layout = text.Layout();
    if (layout.Glyphs().empty()) {
        return {};
    }
    const engine::FontAtlas& font = engine::FontAtlas::Default();
    glm::vec2 low{1e9f};
    glm::vec2 high{-1e9f};
    for (const engine::TextLayout::Line& line : layout.Lines()) {
        low.x = std::min(low.x, line.left);
        high.x = std::max(high.x, line.left + line.width);
        low.y = std::min(low.y, line.baseline + font.Descent() * layout.FontSize());
        high.y = std::max(high.y, line.baseline + font.Ascent() * layout.FontSize());
    }
    const Rect box = RectOf(text);
    const glm::vec2 scale = text.rectTransform()->CanvasScale();
    const Rect ink{box.min + scale * low, scale * (high - low)};
    return text.clipToRect ? ink.Intersect(box) : ink;
}

// Whether two rectangles share more than an edge.
inline bool Overlap(const Rect& a, const Rect& b) {
    const Rect shared = a.Intersect(b);
    return shared.size.x > 1e-3f && shared.size.y > 1e-3f;
}

inline bool Inside(const Rect& inner, const Rect& outer) {
    const float e = 1e-3f;
    return inner.min.x >= outer.min.x - e && inner.min.y >= outer.min.y - e &&
           inner.Max().x <= outer.Max().x + e && inner.Max().y <= outer.Max().y + e;
}

// The opaque colour a graphic is drawn over: the images of its ancestors, from the
// outermost in, over black.
inline engine::Color Behind(const engine::Graphic& graphic) {
    std::vector<const engine::Image*> backings;
    for (const engine::Transform* t = graphic.transform().Parent(); t != nullptr; t = t->Parent()) {
        if (const auto* image = t->gameObject().GetComponent<engine::Image>()) {
            backings.push_back(image);
        }
    }
    engine::Color colour = engine::Color::Black();
    for (auto it = backings.rbegin(); it != backings.rend(); ++it) {
        colour = engine::CompositeOver((*it)->color(), colour);
    }
    return colour;
}

// The contrast of a text against what is behind it.
inline float ContrastOf(const engine::Text& text) {
    const engine::Color behind = Behind(text);
    return engine::ContrastRatio(engine::CompositeOver(text.color(), behind), behind);
}

}  // namespace brimtol::test

namespace engine {

inline void PrintTo(const RectTransform::Rect& r, std::ostream* out) {
    *out << "[" << r.min.x << ", " << r.min.y << " .. " << r.Max().x << ", " << r.Max().y << "]";
}

}  // namespace engine
