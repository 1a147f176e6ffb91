#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object_ref.h"
#include "engine/core/transform.h"

namespace engine {

// A named object of the scene with a transform, an own active flag and the
// components it owns. It is active in the hierarchy when it and every ancestor
// are active; only such objects receive frame callbacks and run routines.
class GameObject {
  public:
    // Creates an active object in the current scene, as a child of `parent` (local
    // values zero) or at the root.
    static GameObject* Create(std::string name = "GameObject", Transform* parent = nullptr);
    // Immediate: OnDisable (if it was enabled), then OnDestroy, children first; its
    // routines are destroyed. The memory is released at the end of the frame.
    static void Destroy(GameObject* object);
    // Keeps a root object (and its children) alive across scene loads.
    static void DontDestroyOnLoad(GameObject* object);

    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject();

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // Calls OnEnable / OnDisable at once for every object of the subtree whose
    // activeInHierarchy changes, parents before children.
    void SetActive(bool active);
    bool IsDestroyed() const { return destroyed_; }
    bool IsDontDestroyOnLoad() const { return sceneId_ == 0; }

    template <class T, class... Args>
    T* AddComponent(Args&&... args);
    template <class T>
    T* GetComponent() const;
    // This object first, then its descendants depth first, inactive ones included.
    template <class T>
    T* GetComponentInChildren() const;
    // This object first, then its ancestors.
    template <class T>
    T* GetComponentInParent() const;
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    std::uint32_t ObjectSlot() const { return slot_; }
    std::uint32_t ObjectGeneration() const { return generation_; }
    int SceneId() const { return sceneId_; }

  private:
    friend class Runtime;
    friend class Transform;
    GameObject(std::string name, int sceneId);

    template <class T>
    static unsigned PhasesOf();
    void Attach(std::unique_ptr<Component> component, unsigned phases);
    void OnParentChanged();
    void RefreshActiveInHierarchy(bool parentActive);

    std::string name_;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
    int sceneId_;
    std::uint32_t slot_ = 0;
    std::uint32_t generation_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyed_ = false;
};

template <class T>
unsigned GameObject::PhasesOf() {
    // A class takes part in a phase when it (or a base below Component) declares
    // that callback itself; the type of &T::Method names the declaring class.
    unsigned phases = 0;
    if (!std::is_same_v<decltype(&T::Start), void (Component::*)()>) {
        phases |= Component::kStart;
    }
    if (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) {
        phases |= Component::kFixedUpdate;
    }
    if (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) {
        phases |= Component::kUpdate;
    }
    if (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) {
        phases |= Component::kLateUpdate;
    }
    return phases;
}

template <class T, class... Args>
T* GameObject::AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = component.get();
    Attach(std::move(component), PhasesOf<T>());
    return raw;
}

template <class T>
T* GameObject::GetComponent() const {
    for (const auto& component : components_) {
        if (auto* match = dynamic_cast<T*>(component.get());
            match != nullptr && !match->IsDestroyed()) {
            return match;
        }
    }
    return nullptr;
}

template <class T>
T* GameObject::GetComponentInChildren() const {
    if (T* own = GetComponent<T>()) {
        return own;
    }
    for (int i = 0; i < transform_.ChildCount(); ++i) {
        if (T* found = transform_.GetChild(i)->gameObject().GetComponentInChildren<T>()) {
            return found;
        }
    }
    return nullptr;
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const Transform* t = &transform_; t != nullptr; t = t->Parent()) {
        if (T* found = t->gameObject().GetComponent<T>()) {
            return found;
        }
    }
    return nullptr;
}

}  // namespace engine
