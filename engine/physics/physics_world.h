#pragma once

#include <cstddef>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

class Rigidbody;
class Runtime;

// Steps every dynamic Rigidbody once per fixed step. At most one world exists at a
// time; it must not outlive its runtime. Kinematic bodies are not in its list and
// cost nothing per step; a steady step makes no heap allocation.
class PhysicsWorld {
  public:
    // Installs itself as the runtime's physics step hook; removes it on destruction.
    explicit PhysicsWorld(Runtime& runtime);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The live world, or nullptr when there is none.
    static PhysicsWorld* Current();

    glm::vec3 gravity() const { return gravity_; }
    // (0, -9.81, 0) by default.
    void SetGravity(glm::vec3 gravity) { gravity_ = gravity; }
    // Applies accumulated forces and impulses, integrates and writes each dynamic
    // body's world pose to its transform.
    void Step(float dt);
    std::size_t DynamicBodyCount() const { return bodies_.size(); }

  private:
    friend class Rigidbody;
    void Add(Rigidbody& body);
    void Remove(Rigidbody& body);

    Runtime& runtime_;
    glm::vec3 gravity_{0.0f, -9.81f, 0.0f};
    std::vector<Rigidbody*> bodies_;
};

}  // namespace engine
