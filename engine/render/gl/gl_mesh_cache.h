#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include <GLES3/gl3.h>

#include "engine/render/mesh.h"

namespace engine {

// A mesh's copy on the GPU: a vertex array with positions (location 0), normals (1)
// and texture coordinates (2), indexed by 32-bit indices.
struct GlMesh {
    GLuint vertexArray = 0;
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    GLsizei indexCount = 0;
};

// Uploads each mesh once and keeps it, by mesh identity, in a stable slot. A cached
// mesh is held alive by the cache, so its address cannot be reused by another mesh
// while its slot exists; ReleaseUnused frees the meshes nobody else holds.
class GlMeshCache {
  public:
    GlMeshCache();
    ~GlMeshCache();
    GlMeshCache(const GlMeshCache&) = delete;
    GlMeshCache& operator=(const GlMeshCache&) = delete;

    // The slot of `mesh`, uploading it on first sight. Vertices edited after the
    // upload are not seen.
    int SlotOf(const std::shared_ptr<const Mesh>& mesh);
    const GlMesh& Get(int slot) const { return slots_[static_cast<std::size_t>(slot)].gpu; }
    // Slots ever made, free ones included: valid slots are below this.
    int SlotCount() const { return static_cast<int>(slots_.size()); }
    bool InUse(int slot) const { return slots_[static_cast<std::size_t>(slot)].mesh != nullptr; }
    std::size_t CachedCount() const;
    // Deletes the GPU copies of meshes only this cache still holds.
    void ReleaseUnused();

    // Uploads `mesh` into a new vertex array; the caller deletes it with Delete.
    static GlMesh Upload(const Mesh& mesh);
    static void Delete(GlMesh& mesh);

  private:
    struct Slot {
        std::shared_ptr<const Mesh> mesh;
        GlMesh gpu;
    };
    std::vector<Slot> slots_;
    int lastHit_ = -1;
};

}  // namespace engine
