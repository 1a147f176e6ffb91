#pragma once

#include <memory>
#include <utility>

#include <glm/glm.hpp>

#include "engine/core/color.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite.h"

namespace engine {

// Draws a sprite on a quad centred on the object's origin in its local x-y plane,
// tinted by color() on top of the material's colour.
class SpriteRenderer : public Renderer {
  public:
    // Drawn as the scene's backdrop instead of a quad: the sprite's top-to-bottom
    // gradient over the whole picture, behind everything else.
    bool drawAsBackground = false;

    std::shared_ptr<const Sprite> sprite() const { return sprite_; }
    void SetSprite(std::shared_ptr<const Sprite> sprite) { sprite_ = std::move(sprite); }
    Color color() const { return color_; }
    void SetColor(Color color) { color_ = color; }
    // Width and height of the quad in local units; (1, 1) by default.
    glm::vec2 size() const { return size_; }
    void SetSize(glm::vec2 size) { size_ = size; }
    // The quad: `size` wide and high, flat in z.
    Bounds LocalBounds() const override;

  private:
    std::shared_ptr<const Sprite> sprite_;
    Color color_ = Color::White();
    glm::vec2 size_{1.0f, 1.0f};
};

}  // namespace engine
