#include "screens/view_manager.h"

#include "engine/core/game_object.h"
#include "engine/core/single_instance.h"
#include "screens/ingame_view_controller.h"

namespace brimtol {

ViewManager* ViewManager::Instance() {
    return engine::SingleInstance<ViewManager>::Get();
}

void ViewManager::Awake() {
    if (!engine::SingleInstance<ViewManager>::KeepFirst(this)) {
        engine::GameObject::Destroy(&gameObject());
        return;
    }
    engine::GameObject::DontDestroyOnLoad(&gameObject());
}

void ViewManager::OnLoadingSceneDone(const std::string& sceneName) {
    if (sceneName == "Ingame" && ingameViewControl != nullptr) {
        ingameViewControl->gameObject().SetActive(true);
        ingameViewControl->OnShow();
    }
}

}  // namespace brimtol
