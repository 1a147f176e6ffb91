/*
 * Gives the sprite's quad bounds, taking negative sizes as their absolute values.
 */
#include "engine/render/sprite_renderer.h"

namespace engine {

Bounds SpriteRenderer::LocalBounds() const {
    return {glm::vec3(0.0f), glm::vec3(glm::abs(size_) * 0.5f, 0.0f)};
}

}  // namespace engine
