/*
 * Keeps a list of pointers to the bodies to simulate and integrates each one per step. Bodies add
 * and remove themselves, and each stores its own slot, so removal needs no search.
 */
#include "engine/physics/physics_world.h"

#include "engine/core/game_context.h"
#include "engine/physics/rigidbody.h"

namespace engine {

namespace {
constexpr std::size_t kReservedBodies = 1024;
}  // namespace

PhysicsWorld::PhysicsWorld() {
    bodies_.reserve(kReservedBodies);
}

PhysicsWorld::~PhysicsWorld() {
    // A body may outlive the world; without this its destructor would call Remove on a dead
    // object.
    for (Rigidbody* body : bodies_) {
        body->world_ = nullptr;
    }
}

PhysicsWorld& PhysicsWorld::Current() {
    return GameContext::Current().physics();
}

void PhysicsWorld::Step(float dt) {
    for (Rigidbody* body : bodies_) {
        body->Integrate(dt, gravity_);
    }
}

void PhysicsWorld::Add(Rigidbody& body) {
    body.world_ = this;
    body.worldIndex_ = bodies_.size();
    bodies_.push_back(&body);
}

void PhysicsWorld::Remove(Rigidbody& body) {
    // Bodies do not interact, so the stepping order is free: swap with the last.
    Rigidbody* last = bodies_.back();
    // Removing A from [A, B, C] puts C in slot 0 and leaves [C, B]. The moved body's index must
    // follow, or its own removal would hit the wrong slot.
    bodies_[body.worldIndex_] = last;
    last->worldIndex_ = body.worldIndex_;
    bodies_.pop_back();
    body.world_ = nullptr;
}

}  // namespace engine
