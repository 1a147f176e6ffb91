/*
 * Reports a mesh's bounds, falling back to default Bounds without one.
 */
#include "engine/render/mesh_renderer.h"

namespace engine {

Bounds MeshRenderer::LocalBounds() const {
    return mesh_ ? mesh_->bounds() : Bounds{};
}

}  // namespace engine
