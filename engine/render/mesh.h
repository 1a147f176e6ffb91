#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/bounds.h"

namespace engine {

// One corner of a triangle: position and normal in the mesh's local space, texture
// coordinates in 0..1.
struct Vertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec2 uv;
};

// Triangles kept on the CPU (three indices each, counter-clockwise seen from the
// front) with their local bounds. Call RecalculateBounds after editing vertices.
class Mesh {
  public:
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;

    const Bounds& bounds() const { return bounds_; }
    // The box around every vertex; an empty mesh gets an empty box at the origin.
    void RecalculateBounds();
    std::size_t TriangleCount() const { return indices.size() / 3; }

  private:
    Bounds bounds_;
};

}  // namespace engine
