#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <glm/glm.hpp>

#include "content/art/icons.h"
#include "engine/core/color.h"
#include "engine/core/game_object.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace brimtol {

// The game's screens are laid out on this portrait canvas (y up, origin at the centre). Its
// width is what the views' off-screen parking places are measured against: an element parked
// 150 units past an edge, or 700 from the centre, is out of sight.
inline constexpr glm::vec2 kCanvasReference{720.0f, 1280.0f};

// Colours shared by every screen.
struct UiPalette {
    static constexpr engine::Color kInk{0.11f, 0.11f, 0.2f, 1.0f};
    static constexpr engine::Color kPaper{1.0f, 1.0f, 1.0f, 1.0f};
    static constexpr engine::Color kAccent{1.0f, 0.27f, 0.42f, 1.0f};
    static constexpr engine::Color kShade{0.05f, 0.05f, 0.12f, 0.55f};
    static constexpr engine::Color kTrack{0.11f, 0.11f, 0.2f, 0.35f};
    static constexpr engine::Color kClear{0.0f, 0.0f, 0.0f, 0.0f};
};

// Where an element sits in its parent: anchors, pivot, anchored position and size (the size
// beyond the anchors' span). The default is a 100 x 100 box at the parent's centre.
struct UiPlace {
    glm::vec2 anchorMin{0.5f};
    glm::vec2 anchorMax{0.5f};
    glm::vec2 pivot{0.5f};
    glm::vec2 position{0.0f};
    glm::vec2 size{100.0f};

    // The whole parent.
    static UiPlace Stretch();
    // A box whose anchors and pivot are both `anchor` (0..1 in the parent), so `position` is
    // the offset of that corner or edge point from the same point of the parent.
    static UiPlace At(glm::vec2 anchor, glm::vec2 position, glm::vec2 size);
};

// An object with a RectTransform placed as `place`, under `parent` (nullptr: a root).
engine::RectTransform* MakeRect(const std::string& name, engine::Transform* parent,
                                const UiPlace& place);
// A text that the pointer passes through.
engine::Text* MakeText(const std::string& name, engine::Transform* parent, const UiPlace& place,
                       std::string_view text, float fontSize, engine::Color color);
// A plain rectangle (rounded by `cornerRadius`) that the pointer passes through.
engine::Image* MakeImage(const std::string& name, engine::Transform* parent, const UiPlace& place,
                         engine::Color color, float cornerRadius = 0.0f);
// A progress bar: a rounded track and a horizontally filled bar over it, returned.
engine::Image* MakeBar(const std::string& name, engine::Transform* parent, const UiPlace& place,
                       engine::Color track, engine::Color fill);
// A round button: a box holding a disc of `face` colour with the icon in white on it; returns
// the box.
engine::RectTransform* MakeIconButton(const std::string& name, engine::Transform* parent,
                                      const UiPlace& place, Icon icon, engine::Color face,
                                      std::function<void()> onClick);
// A rounded button with a caption.
engine::Button* MakeTextButton(const std::string& name, engine::Transform* parent,
                               const UiPlace& place, std::string_view caption,
                               std::function<void()> onClick);

}  // namespace brimtol
