#pragma once

#include "engine/core/game_context.h"
#include "engine/core/game_object.h"
#include "engine/core/object_ref.h"

namespace engine {

// The registered single instance of a manager class T, kept in the current context (so a
// new context starts with none). For a scene's manager a newcomer replaces the older one
// (whose object is destroyed at once); for a long-lived one the newcomer gives way
// (KeepFirst). A destroyed instance reads as null.
template <class T>
class SingleInstance {
  public:
    static T* Get() { return Registered().Get(); }

    // Destroys the older instance's object, then registers `newcomer`.
    static void Replace(T* newcomer) {
        if (T* older = Registered().Get(); older != nullptr && older != newcomer) {
            GameObject::Destroy(&older->gameObject());
        }
        Registered() = newcomer;
    }

    // Registers `newcomer` unless one is alive; returns whether it was registered.
    static bool KeepFirst(T* newcomer) {
        if (Registered().Get() != nullptr) {
            return false;
        }
        Registered() = newcomer;
        return true;
    }

    // Clears the registration if it is `leaving`.
    static void Clear(const T* leaving) {
        if (Registered().Get() == leaving) {
            Registered() = nullptr;
        }
    }

  private:
    struct Registration {
        Ref<T> instance;
    };
    static Ref<T>& Registered() { return GameContext::Current().State<Registration>().instance; }
};

}  // namespace engine
