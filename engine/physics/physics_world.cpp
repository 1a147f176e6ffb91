#include "engine/physics/physics_world.h"

#include <cassert>

#include "engine/core/runtime.h"
#include "engine/physics/rigidbody.h"

namespace engine {

namespace {
PhysicsWorld* current = nullptr;
constexpr std::size_t kReservedBodies = 1024;
}  // namespace

PhysicsWorld::PhysicsWorld(Runtime& runtime) : runtime_(runtime) {
    assert(current == nullptr && "only one PhysicsWorld at a time");
    current = this;
    bodies_.reserve(kReservedBodies);
    runtime_.hooks().physicsStep = [this](float dt) { Step(dt); };
}

PhysicsWorld::~PhysicsWorld() {
    for (Rigidbody* body : bodies_) {
        body->world_ = nullptr;
    }
    runtime_.hooks().physicsStep = nullptr;
    current = nullptr;
}

PhysicsWorld* PhysicsWorld::Current() {
    return current;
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
    bodies_[body.worldIndex_] = last;
    last->worldIndex_ = body.worldIndex_;
    bodies_.pop_back();
    body.world_ = nullptr;
}

}  // namespace engine
