#pragma once

#include <memory>
#include <utility>

#include "engine/render/mesh.h"
#include "engine/render/renderer.h"

namespace engine {

// Draws a mesh with the renderer's material at its object's transform.
class MeshRenderer : public Renderer {
  public:
    std::shared_ptr<const Mesh> mesh() const { return mesh_; }
    void SetMesh(std::shared_ptr<const Mesh> mesh) { mesh_ = std::move(mesh); }
    // The mesh's bounds; an empty box at the origin when there is no mesh.
    Bounds LocalBounds() const override;

  private:
    std::shared_ptr<const Mesh> mesh_;
};

}  // namespace engine
