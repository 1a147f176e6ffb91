#include "engine/render/gl/frustum.h"

namespace engine {

Frustum::Frustum(const glm::mat4& viewProjection) {
    // Gribb and Hartmann: each plane is the last row of the matrix plus or minus one
    // of the other rows.
    const glm::mat4 rows = glm::transpose(viewProjection);
    for (int axis = 0; axis < 3; ++axis) {
        planes_[static_cast<std::size_t>(2 * axis)] = rows[3] + rows[axis];
        planes_[static_cast<std::size_t>(2 * axis + 1)] = rows[3] - rows[axis];
    }
}

bool Frustum::Intersects(const Bounds& box) const {
    for (const glm::vec4& plane : planes_) {
        const glm::vec3 normal(plane);
        const float radius = glm::dot(box.extents, glm::abs(normal));
        if (glm::dot(normal, box.center) + plane.w < -radius) {
            return false;
        }
    }
    return true;
}

}  // namespace engine
