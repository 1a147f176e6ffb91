/*
 * Ties objects and their components to the current runtime, which must exist whenever one is made.
 * Both register in its object table for a slot and generation. SetActive and OnParentChanged feed
 * RefreshActiveInHierarchy, which carries each parent's result down the subtree.
 */
#include "engine/core/game_object.h"

#include "engine/core/object_ref.h"
#include "engine/core/runtime.h"

namespace engine {

GameObject::GameObject(std::string name, int sceneId)
    : name_(std::move(name)), transform_(*this), sceneId_(sceneId) {
    slot_ = Runtime::Current().objects().Register(this, generation_);
}

GameObject::~GameObject() {
    if (!destroyed_) {
        Runtime::Current().objects().Unregister(slot_);
    }
}

GameObject* GameObject::Create(std::string name, Transform* parent) {
    GameObject* object = Runtime::Current().CreateObject(std::move(name));
    if (parent != nullptr) {
        object->transform_.SetParent(parent, false);
    }
    return object;
}

void GameObject::Destroy(GameObject* object) {
    if (object != nullptr) {
        Runtime::Current().DestroyObject(*object);
    }
}

void GameObject::DontDestroyOnLoad(GameObject* object) {
    if (object != nullptr) {
        Runtime::Current().MarkDontDestroyOnLoad(*object);
    }
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active || destroyed_) {
        return;
    }
    // Under an inactive parent only this flag changes: the refresh computes false again and stops.
    activeSelf_ = active;
    const Transform* parent = transform_.Parent();
    RefreshActiveInHierarchy(parent == nullptr || parent->gameObject().activeInHierarchy_);
}

void GameObject::OnParentChanged() {
    const Transform* parent = transform_.Parent();
    RefreshActiveInHierarchy(parent == nullptr || parent->gameObject().activeInHierarchy_);
}

void GameObject::RefreshActiveInHierarchy(bool parentActive) {
    const bool active = parentActive && activeSelf_;
    // Ends the walk for the whole subtree, since children depend on this unchanged result.
    if (active == activeInHierarchy_) {
        return;
    }
    activeInHierarchy_ = active;
    Runtime& runtime = Runtime::Current();
    if (active) {
        runtime.Enable(*this);
    } else {
        runtime.Disable(*this);
    }
    for (int i = 0; i < transform_.ChildCount(); ++i) {
        // Passes the member, not `active`: a callback run above may have toggled this object
        // again, and the children must follow its latest state.
        transform_.GetChild(i)->gameObject().RefreshActiveInHierarchy(activeInHierarchy_);
    }
}

void GameObject::Attach(std::unique_ptr<Component> component, unsigned phases) {
    // The reference survives the move below, as only the unique_ptr changes hands. Owner, slot and
    // list entry are in place before the runtime is told.
    Component& attached = *component;
    attached.owner_ = this;
    attached.slot_ = Runtime::Current().objects().Register(&attached, attached.generation_);
    components_.push_back(std::move(component));
    Runtime::Current().OnComponentAttached(attached, phases);
}

}  // namespace engine
