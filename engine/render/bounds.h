#pragma once

#include <glm/glm.hpp>

namespace engine {

// An axis-aligned box given by its centre and half-size (extents).
struct Bounds {
    glm::vec3 center{0.0f};
    glm::vec3 extents{0.0f};

    glm::vec3 min() const { return center - extents; }
    glm::vec3 max() const { return center + extents; }
    glm::vec3 size() const { return extents * 2.0f; }

    static Bounds FromMinMax(glm::vec3 min, glm::vec3 max) {
        return {(min + max) * 0.5f, (max - min) * 0.5f};
    }

    // The axis-aligned box around this box after the affine transform `m`.
    Bounds Transformed(const glm::mat4& m) const {
        const glm::vec3 newCenter = glm::vec3(m * glm::vec4(center, 1.0f));
        // Each world half-axis is the sum of the absolute projections of the local ones.
        glm::vec3 newExtents(0.0f);
        for (int axis = 0; axis < 3; ++axis) {
            newExtents += glm::abs(glm::vec3(m[axis])) * extents[axis];
        }
        return {newCenter, newExtents};
    }

    // The smallest box holding both this box and `other`.
    Bounds Encapsulated(const Bounds& other) const {
        return FromMinMax(glm::min(min(), other.min()), glm::max(max(), other.max()));
    }
};

}  // namespace engine
