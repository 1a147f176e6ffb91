/*
 * A one-shot coroutine: Start launches it, it sleeps, then hands mainSceneName to the scene
 * manager.
 */
#include "screens/init_loader.h"

#include "engine/core/scene_manager.h"

namespace brimtol {

void InitLoader::Start() {
    StartCoroutine(LoadMainScene());
}

engine::Routine InitLoader::LoadMainScene() {
    co_await engine::WaitSeconds{2.0};
    engine::SceneManager::LoadScene(mainSceneName);
}

}  // namespace brimtol
