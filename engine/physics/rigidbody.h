#pragma once

#include <cstddef>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/component.h"

namespace engine {

class PhysicsWorld;

// How an added force is applied: Force acts over the next physics step (scaled by
// its length), Impulse changes momentum at once.
enum class ForceMode { Force, Impulse };

// A rigid body moved by the current PhysicsWorld. A kinematic body is not simulated:
// it simply is wherever its transform puts it (and moves with its parent). A dynamic
// body writes its world pose to its transform every physics step. No collisions.
class Rigidbody : public Component {
  public:
    Rigidbody() = default;
    ~Rigidbody() override;

    bool isKinematic() const { return kinematic_; }
    // Becoming kinematic drops the velocities and anything accumulated; becoming
    // dynamic joins the current world (when enabled).
    void SetKinematic(bool kinematic);
    float mass() const { return mass_; }
    // Positive; 1 by default.
    void SetMass(float mass);
    bool useGravity() const { return useGravity_; }
    void SetUseGravity(bool useGravity) { useGravity_ = useGravity; }
    glm::vec3 velocity() const { return velocity_; }
    // Takes effect at once; forces and impulses added before still apply next step.
    void SetVelocity(glm::vec3 velocity) { velocity_ = velocity; }
    // Radians per second about world axes.
    glm::vec3 angularVelocity() const { return angularVelocity_; }
    void SetAngularVelocity(glm::vec3 angularVelocity) { angularVelocity_ = angularVelocity; }

    // Accumulated, applied by the next physics step, then cleared. Setting the velocity
    // after adding does not cancel them. Ignored while kinematic. Off the centre of
    // mass (the transform's world position at the call) a force also turns the body.
    void AddForceAtPosition(glm::vec3 force, glm::vec3 worldPoint,
                            ForceMode mode = ForceMode::Force);
    void AddForce(glm::vec3 force, ForceMode mode = ForceMode::Force);
    // World axes; Impulse mode adds angular momentum at once.
    void AddTorque(glm::vec3 torque, ForceMode mode = ForceMode::Force);

    // Inertia (diagonal, in the body's axes) of a solid box of this size and the mass.
    // If never set, it is taken on the body's first dynamic step from the local
    // bounds of a MeshRenderer on the same object (scaled by the object's world
    // scale), else from a unit cube.
    void SetInertiaFromBoxSize(glm::vec3 size);
    // The box the inertia comes from; (1, 1, 1) until set or first simulated.
    glm::vec3 inertiaBoxSize() const { return inertiaBoxSize_; }

    // Register with / leave PhysicsWorld::Current().
    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class PhysicsWorld;

    // One semi-implicit Euler step of `dt` seconds under `gravity`.
    void Integrate(float dt, glm::vec3 gravity);
    glm::vec3 InverseInertiaApplied(glm::vec3 angularMomentum, glm::quat rotation) const;
    void TakeInertiaFromMesh();
    void ClearAccumulators();
    void JoinWorld();
    void LeaveWorld();

    PhysicsWorld* world_ = nullptr;
    std::size_t worldIndex_ = 0;
    bool enabled_ = false;
    bool kinematic_ = false;
    bool useGravity_ = true;
    bool inertiaKnown_ = false;
    float mass_ = 1.0f;
    glm::vec3 inertiaBoxSize_{1.0f};
    glm::vec3 velocity_{0.0f};
    glm::vec3 angularVelocity_{0.0f};
    glm::vec3 force_{0.0f};
    glm::vec3 torque_{0.0f};
    glm::vec3 linearImpulse_{0.0f};
    glm::vec3 angularImpulse_{0.0f};
};

}  // namespace engine
