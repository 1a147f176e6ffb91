/*
 * Fits the box in one pass over the vertices; indices play no part, so vertices no triangle uses
 * count too.
 */
#include "engine/render/mesh.h"

namespace engine {

void Mesh::RecalculateBounds() {
    if (vertices.empty()) {
        bounds_ = Bounds{};
        return;
    }
    // Starting from a real vertex keeps the origin from stretching the box.
    glm::vec3 low = vertices.front().position;
    glm::vec3 high = low;
    for (const Vertex& vertex : vertices) {
        low = glm::min(low, vertex.position);
        high = glm::max(high, vertex.position);
    }
    bounds_ = Bounds::FromMinMax(low, high);
}

}  // namespace engine
