#include "screens/view_manager.h"

#include "engine/core/game_object.h"
#include "engine/core/object_ref.h"
#include "screens/ingame_view_controller.h"

namespace brimtol {

namespace {
engine::Ref<ViewManager>& Registered() {
    static engine::Ref<ViewManager> instance;
    return instance;
}
}  // namespace

ViewManager* ViewManager::Instance() {
    return Registered().Get();
}

void ViewManager::Awake() {
    if (Registered().Get() != nullptr) {
        engine::GameObject::Destroy(&gameObject());
        return;
    }
    Registered() = this;
    engine::GameObject::DontDestroyOnLoad(&gameObject());
}

void ViewManager::OnLoadingSceneDone(const std::string& sceneName) {
    if (sceneName == "Ingame" && ingameViewControl != nullptr) {
        ingameViewControl->gameObject().SetActive(true);
        ingameViewControl->OnShow();
    }
}

}  // namespace brimtol
