/*
 * Keeps the current context's list of enabled graphics in step with OnEnable and OnDisable, and
 * multiplies a graphic's colour by its tint channel by channel, alpha included.
 */
#include "engine/ui/graphic.h"

#include <algorithm>

#include "engine/core/game_context.h"
#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"

namespace engine {

namespace {

std::vector<Graphic*>& EnabledList() {
    return engine::GameContext::Current().Components<Graphic>();
}

}  // namespace

const std::vector<Graphic*>& Graphic::ActiveGraphics() {
    return EnabledList();
}

Color Graphic::DrawColor() const {
    return {color_.r * tint_.r, color_.g * tint_.g, color_.b * tint_.b, color_.a * tint_.a};
}

RectTransform* Graphic::rectTransform() const {
    return gameObject().GetComponent<RectTransform>();
}

void Graphic::OnEnable() {
    EnabledList().push_back(this);
}

void Graphic::OnDisable() {
    auto& graphics = EnabledList();
    // Keeps the others in their enabling order; does nothing if this graphic is not listed.
    graphics.erase(std::remove(graphics.begin(), graphics.end(), this), graphics.end());
}

}  // namespace engine
