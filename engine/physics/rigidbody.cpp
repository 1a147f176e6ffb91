/*
 * Gathers forces and impulses between steps and turns them into velocity and then pose when
 * PhysicsWorld calls Integrate. A body is in a world's list only while enabled and dynamic;
 * OnEnable, OnDisable and SetKinematic keep that so through JoinWorld and LeaveWorld.
 */
#include "engine/physics/rigidbody.h"

#include <algorithm>
#include <cassert>

#include "engine/core/game_object.h"
#include "engine/core/portable_math.h"
#include "engine/physics/physics_world.h"
#include "engine/render/mesh_renderer.h"

namespace engine {

namespace {

// `rotation` turned by the rotation vector `turn` (axis times angle, world axes): the
// exact quaternion step for a spin held constant over the step.
glm::quat Turned(glm::quat rotation, glm::vec3 turn) {
    const float angle = glm::length(turn);
    // Dividing by a length near zero below would give no usable axis, so a tiny turn is skipped.
    if (angle < 1e-9f) {
        return rotation;
    }
    // The turn stands on the left because it is about world axes. Normalizing keeps rounding
    // errors from building up over many steps.
    return glm::normalize(portable::AngleAxis(angle, turn / angle) * rotation);
}

}  // namespace

Rigidbody::~Rigidbody() {
    LeaveWorld();
}

void Rigidbody::SetKinematic(bool kinematic) {
    if (kinematic == kinematic_) {
        return;
    }
    // Must change before JoinWorld, which tests it.
    kinematic_ = kinematic;
    if (kinematic) {
        LeaveWorld();
        velocity_ = glm::vec3(0.0f);
        angularVelocity_ = glm::vec3(0.0f);
        ClearAccumulators();
    } else {
        JoinWorld();
    }
}

void Rigidbody::SetMass(float mass) {
    assert(mass > 0.0f && "a rigid body's mass must be positive");
    mass_ = mass;
}

void Rigidbody::AddForceAtPosition(glm::vec3 force, glm::vec3 worldPoint, ForceMode mode) {
    if (kinematic_) {
        return;
    }
    // The lever is measured now, so moving the body before the next step does not alter the torque
    // already added.
    const glm::vec3 lever = worldPoint - transform().Position();
    AddForce(force, mode);
    AddTorque(glm::cross(lever, force), mode);
}

void Rigidbody::AddForce(glm::vec3 force, ForceMode mode) {
    if (kinematic_) {
        return;
    }
    (mode == ForceMode::Impulse ? linearImpulse_ : force_) += force;
}

void Rigidbody::AddTorque(glm::vec3 torque, ForceMode mode) {
    if (kinematic_) {
        return;
    }
    (mode == ForceMode::Impulse ? angularImpulse_ : torque_) += torque;
}

void Rigidbody::SetInertiaFromBoxSize(glm::vec3 size) {
    inertiaBoxSize_ = glm::abs(size);
    inertiaKnown_ = true;
}

void Rigidbody::OnEnable() {
    enabled_ = true;
    JoinWorld();
}

void Rigidbody::OnDisable() {
    enabled_ = false;
    LeaveWorld();
}

void Rigidbody::Integrate(float dt, glm::vec3 gravity) {
    // Waiting for the first step lets a renderer added after enabling still count.
    if (!inertiaKnown_) {
        TakeInertiaFromMesh();
    }
    Transform& body = transform();
    const glm::quat rotation = body.Rotation();

    const glm::vec3 acceleration = force_ / mass_ + (useGravity_ ? gravity : glm::vec3(0.0f));
    // An impulse is not scaled by dt: with mass 2 and dt 0.02, an impulse of 10 adds 5 to the
    // velocity, while a force of 10 adds 0.1.
    velocity_ += linearImpulse_ / mass_ + acceleration * dt;
    angularVelocity_ += InverseInertiaApplied(angularImpulse_ + torque_ * dt, rotation);

    // Semi-implicit Euler: the pose moves with the velocities just updated.
    const glm::vec3 position = body.Position() + velocity_ * dt;
    body.SetPosition(position);
    body.SetRotation(Turned(rotation, angularVelocity_ * dt));
    // Without this the same forces would be applied again on the next step.
    ClearAccumulators();
}

glm::vec3 Rigidbody::InverseInertiaApplied(glm::vec3 angularMomentum, glm::quat rotation) const {
    const glm::vec3 s = inertiaBoxSize_ * inertiaBoxSize_;
    // A flat or thin box would have no inertia about some axis; keep it finite.
    const float least = mass_ * 1e-6f;
    // A unit cube of mass 1 gets (1 + 1) / 12 = 1/6 about each axis, so an angular impulse of 1
    // about one of them adds 6 radians per second.
    const glm::vec3 inertia =
        glm::max(glm::vec3(s.y + s.z, s.x + s.z, s.x + s.y) * (mass_ / 12.0f), glm::vec3(least));
    // Into the body's axes, through the diagonal inverse, back to world axes.
    const glm::vec3 local = glm::conjugate(rotation) * angularMomentum;
    return rotation * (local / inertia);
}

void Rigidbody::TakeInertiaFromMesh() {
    // Set even if no mesh is found, so the search happens once and the current box size stays in
    // use.
    inertiaKnown_ = true;
    const auto* renderer = gameObject().GetComponent<MeshRenderer>();
    if (renderer != nullptr && renderer->mesh() != nullptr) {
        inertiaBoxSize_ = renderer->LocalBounds().size() * glm::abs(transform().LossyScale());
    }
}

void Rigidbody::ClearAccumulators() {
    force_ = glm::vec3(0.0f);
    torque_ = glm::vec3(0.0f);
    linearImpulse_ = glm::vec3(0.0f);
    angularImpulse_ = glm::vec3(0.0f);
}

void Rigidbody::JoinWorld() {
    // The null test keeps a body from being listed twice when it is enabled again or turned
    // dynamic.
    if (world_ == nullptr && enabled_ && !kinematic_) {
        PhysicsWorld::Current().Add(*this);
    }
}

void Rigidbody::LeaveWorld() {
    // Uses the remembered world, as another context may be current by now. Remove resets the
    // pointer, which makes a second call harmless.
    if (world_ != nullptr) {
        world_->Remove(*this);
    }
}

}  // namespace engine
