#pragma once

#include <array>

#include <glm/glm.hpp>

#include "engine/render/bounds.h"

namespace engine {

// The six planes of a view volume, taken from a view-projection matrix with
// OpenGL's clip space; used to skip objects that cannot be seen.
class Frustum {
  public:
    explicit Frustum(const glm::mat4& viewProjection);
    // False only when `box` lies wholly outside one plane; a box near a corner may
    // pass although unseen, which costs a draw but never hides anything.
    bool Intersects(const Bounds& box) const;

  private:
    std::array<glm::vec4, 6> planes_;
};

}  // namespace engine
