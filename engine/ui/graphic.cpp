#include "engine/ui/graphic.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"

namespace engine {

namespace {

std::vector<Graphic*>& Registry() {
    static std::vector<Graphic*> graphics;
    return graphics;
}

}  // namespace

const std::vector<Graphic*>& Graphic::ActiveGraphics() {
    return Registry();
}

Color Graphic::DrawColor() const {
    return {color_.r * tint_.r, color_.g * tint_.g, color_.b * tint_.b, color_.a * tint_.a};
}

RectTransform* Graphic::rectTransform() const {
    return gameObject().GetComponent<RectTransform>();
}

void Graphic::OnEnable() {
    Registry().push_back(this);
}

void Graphic::OnDisable() {
    auto& graphics = Registry();
    graphics.erase(std::remove(graphics.begin(), graphics.end(), this), graphics.end());
}

}  // namespace engine
