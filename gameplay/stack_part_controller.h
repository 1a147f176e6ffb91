#pragma once

#include <memory>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"

namespace brimtol {

class StackController;

// One slice of a ring. Frozen (kinematic) while its ring is whole; thrown off by a
// physical kick when the ring shatters, and back in its slot, at its size, when the ring is
// switched off.
class StackPartController : public engine::Component {
  public:
    // Left unset, each is taken from the part's own object when it is enabled.
    engine::Rigidbody* rigid = nullptr;
    engine::MeshRenderer* meshRenderer = nullptr;
    // Share of the shattering kick (push and spin) the part gets; less throws it off slower.
    float kickScale = 1.0f;

    bool IsDeadlyPart() const { return isDeadlyPart; }
    void SetIsDeadlyPart(bool value) { isDeadlyPart = value; }
    void SetDeadlyPart(bool isDeadly) { isDeadlyPart = isDeadly; }
    StackController* StackControllerParent() const { return stackControllerParent; }
    void SetStackControllerParent(StackController* parent) { stackControllerParent = parent; }

    void SetMaterial(std::shared_ptr<engine::Material> material);
    void Shatter();
    // Centre of the world bounding box of the part's mesh.
    glm::vec3 GetCenterMeshPosition() const;
    // Moves everything attached under this part to the scene root, keeping world poses.
    void RemoveAllChilds();
    // Scales the part to `factor` times the scale it had when enabled; disabling restores it.
    void ShrinkTo(float factor);

    void OnEnable() override;
    void OnDisable() override;
    void CheckWiring(engine::Wiring& wiring) const override;

  private:
    engine::Routine CRHandleShattering();

    bool isDeadlyPart = false;
    // Left unset, the ring on the parent object is taken when the part is enabled.
    StackController* stackControllerParent = nullptr;
    glm::vec3 originalLocalPos{0.0f};
    glm::vec3 originalLocalAngles{0.0f};
    glm::vec3 originalLocalScale{1.0f};
    glm::vec3 forcePoint{0.0f};
    glm::vec3 dir{0.0f};
};

}  // namespace brimtol
