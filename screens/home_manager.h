#pragma once

#include "engine/core/component.h"

namespace engine {
class MeshRenderer;
class Transform;
}  // namespace engine

namespace brimtol {

// The driver of the scene "Home": shows the home view and keeps a ball bouncing, squashing
// and stretching on a slowly turning pillar behind it. The pillar's origin is its top face.
class HomeManager : public engine::Component {
  public:
    engine::MeshRenderer* mainCharacterMeshRender = nullptr;
    engine::Transform* bottomPillarTrans = nullptr;
    // Upward speed given at each bounce.
    float jumpVelocity = 20.0f;
    // Gravity and, at the same time, the lowest vertical speed.
    float fallingSpeed = -60.0f;
    float minScale = 0.85f;
    float maxScale = 1.25f;
    // Change of the horizontal scale per second.
    float scalingFactor = 2.0f;
    float currentJumpVelocity = 0.0f;

    void Start() override;
    void Update() override;
    void CheckWiring(engine::Wiring& wiring) const override;
};

}  // namespace brimtol
