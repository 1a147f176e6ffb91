#pragma once

#include <cstdint>

#include "engine/core/routine.h"

namespace engine {

class GameObject;
class Transform;
class Wiring;

// Behaviour attached to a game object, which owns it. The engine calls the
// lifecycle methods below; override the ones you need (keep them public so the
// engine can see which phases a class takes part in). Within one phase, lower
// ExecutionOrder() runs first, then creation order.
class Component {
  public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    bool IsDestroyed() const { return destroyed_; }

    // Runs the routine at once up to its first wait, then resumes it at its waits
    // until it ends or this object goes inactive or is destroyed. On an inactive
    // object it does nothing.
    void StartCoroutine(Routine routine);
    void StopAllCoroutines();

    virtual int ExecutionOrder() const { return 0; }

    // Declares the references the builder must have set (wiring.Require("field", field)) and
    // the single instances this component relies on. The runtime calls it once, when the scene
    // setup or prefab build that made the component has finished and woken it, so the frame
    // code can use them without checking.
    virtual void CheckWiring(Wiring& /*wiring*/) const {}

    // At creation (after a scene setup or prefab build has finished), even if the
    // object is inactive.
    virtual void Awake() {}
    virtual void OnEnable() {}
    // Once, before the first FixedUpdate or Update, when the object is active.
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    std::uint32_t ObjectSlot() const { return slot_; }
    std::uint32_t ObjectGeneration() const { return generation_; }

  private:
    friend class GameObject;
    friend class Runtime;

    enum Phase : unsigned { kStart = 1, kFixedUpdate = 2, kUpdate = 4, kLateUpdate = 8 };

    GameObject* owner_ = nullptr;
    std::uint64_t sequence_ = 0;
    unsigned phases_ = 0;
    std::uint32_t slot_ = 0;
    std::uint32_t generation_ = 0;
    bool awoken_ = false;
    bool enabledCalled_ = false;
    bool started_ = false;
    bool destroyed_ = false;
};

}  // namespace engine
