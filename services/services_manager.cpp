#include "services/services_manager.h"

#include "engine/core/game_object.h"
#include "engine/core/object_ref.h"

namespace brimtol {

namespace {
// Never cleared: the generation check makes a destroyed registry read as null.
engine::Ref<ServicesManager>& Registered() {
    static engine::Ref<ServicesManager> instance;
    return instance;
}
}  // namespace

ServicesManager* ServicesManager::Instance() {
    return Registered().Get();
}

void ServicesManager::Awake() {
    if (Registered().Get() != nullptr) {
        // Immediate, so the duplicate's services never start.
        engine::GameObject::Destroy(&gameObject());
        return;
    }
    Registered() = this;
    engine::GameObject::DontDestroyOnLoad(&gameObject());
}

}  // namespace brimtol
