#pragma once

#include <cstddef>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/runtime.h"

namespace engine {

class Rigidbody;

// Steps every dynamic Rigidbody once per fixed step: the GameContext's simulation, which the
// runtime moves in each fixed step. Kinematic bodies are not in its list and cost nothing per
// step; a steady step makes no heap allocation.
class PhysicsWorld final : public Runtime::Simulation {
  public:
    PhysicsWorld();
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The current context's world.
    static PhysicsWorld& Current();

    glm::vec3 gravity() const { return gravity_; }
    // (0, -9.81, 0) by default.
    void SetGravity(glm::vec3 gravity) { gravity_ = gravity; }
    // Applies accumulated forces and impulses, integrates and writes each dynamic
    // body's world pose to its transform.
    void Step(float dt) override;
    std::size_t DynamicBodyCount() const { return bodies_.size(); }

  private:
    friend class Rigidbody;
    void Add(Rigidbody& body);
    void Remove(Rigidbody& body);

    glm::vec3 gravity_{0.0f, -9.81f, 0.0f};
    std::vector<Rigidbody*> bodies_;
};

}  // namespace engine
