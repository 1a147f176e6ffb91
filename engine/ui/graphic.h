#pragma once

#include <vector>

#include "engine/core/color.h"
#include "engine/core/component.h"

namespace engine {

class RectTransform;

// Something drawn on a canvas inside its object's RectTransform (an object without
// one is neither drawn nor hit). Draw order: lower sortingOrder first; equal orders
// in hierarchy order, depth first, a parent before its children.
class Graphic : public Component {
  public:
    Color color() const { return color_; }
    void SetColor(Color color) { color_ = color; }
    // Whether the pointer can hit it; a hit graphic takes the press for the nearest
    // Selectable on it or its ancestors, and hides anything below it.
    bool raycastTarget = true;
    int sortingOrder = 0;

    // Enabled graphics, in the order they were enabled.
    static const std::vector<Graphic*>& ActiveGraphics();

    // A multiplier on the colour while drawing, set by a Selectable (pressed tint);
    // white when untinted. The colour itself stays what the game set.
    Color tint() const { return tint_; }
    void SetTint(Color tint) { tint_ = tint; }
    Color DrawColor() const;

    RectTransform* rectTransform() const;

    void OnEnable() override;
    void OnDisable() override;

  private:
    Color color_ = Color::White();
    Color tint_ = Color::White();
};

}  // namespace engine
