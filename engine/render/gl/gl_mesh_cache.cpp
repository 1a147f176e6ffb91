/*
 * Maps meshes to GPU copies by pointer identity, filling a slot with a vertex array and two
 * buffers on first lookup. SlotOf returns an index and Get turns it into GL names; a reference
 * from Get can dangle once the vector grows, an index does not. ReleaseUnused empties slots in
 * place instead of erasing them, so other indices stay valid and SlotOf can refill the gaps.
 * Uploading and deleting, the destructor included, need a current GL context.
 */
#include "engine/render/gl/gl_mesh_cache.h"

#include <cstddef>

namespace engine {

static_assert(sizeof(Vertex) == 32, "Vertex is uploaded as it is laid out in memory");

GlMeshCache::GlMeshCache() {
    slots_.reserve(32);
}

GlMeshCache::~GlMeshCache() {
    for (Slot& slot : slots_) {
        Delete(slot.gpu);
    }
}

// `mesh` must not be null: null would match an emptied slot, or be dereferenced for the upload.
int GlMeshCache::SlotOf(const std::shared_ptr<const Mesh>& mesh) {
    if (lastHit_ >= 0 && slots_[static_cast<std::size_t>(lastHit_)].mesh == mesh) {
        return lastHit_;
    }
    int free = -1;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i].mesh == mesh) {
            lastHit_ = static_cast<int>(i);
            return lastHit_;
        }
        // The lowest gap is only noted, since the mesh may still sit further on. With slots A,
        // empty, B, looking up B returns 2, while a new mesh takes 1.
        if (slots_[i].mesh == nullptr && free < 0) {
            free = static_cast<int>(i);
        }
    }
    if (free < 0) {
        free = static_cast<int>(slots_.size());
        slots_.emplace_back();
    }
    Slot& slot = slots_[static_cast<std::size_t>(free)];
    slot.mesh = mesh;
    slot.gpu = Upload(*mesh);
    lastHit_ = free;
    return free;
}

std::size_t GlMeshCache::CachedCount() const {
    std::size_t count = 0;
    for (const Slot& slot : slots_) {
        count += slot.mesh != nullptr ? 1 : 0;
    }
    return count;
}

void GlMeshCache::ReleaseUnused() {
    for (Slot& slot : slots_) {
        // A count of one means the cache's own pointer is the last.
        if (slot.mesh != nullptr && slot.mesh.use_count() == 1) {
            Delete(slot.gpu);
            slot.mesh.reset();
        }
    }
    // The remembered slot may just have been emptied, so the next lookup must scan.
    lastHit_ = -1;
}

GlMesh GlMeshCache::Upload(const Mesh& mesh) {
    GlMesh gpu;
    gpu.indexCount = static_cast<GLsizei>(mesh.indices.size());
    glGenVertexArrays(1, &gpu.vertexArray);
    glGenBuffers(1, &gpu.vertexBuffer);
    glGenBuffers(1, &gpu.indexBuffer);
    glBindVertexArray(gpu.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(Vertex)),
                 mesh.vertices.data(), GL_STATIC_DRAW);
    // The vertex array records this binding, so it must be bound already.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)),
                 mesh.indices.data(), GL_STATIC_DRAW);
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, uv)));
    glBindVertexArray(0);
    return gpu;
}

void GlMeshCache::Delete(GlMesh& mesh) {
    glDeleteVertexArrays(1, &mesh.vertexArray);
    glDeleteBuffers(1, &mesh.vertexBuffer);
    glDeleteBuffers(1, &mesh.indexBuffer);
    // Zeroed names make a repeated Delete do nothing, as GL ignores name 0; the destructor relies
    // on this for emptied slots.
    mesh = GlMesh{};
}

}  // namespace engine
