/*
 * Hands scene requests to the current Runtime, so a context must exist.
 */
#include "engine/core/scene_manager.h"

#include "engine/core/runtime.h"

namespace engine {

void SceneManager::LoadScene(const std::string& name) {
    Runtime::Current().RequestSceneLoad(name, nullptr);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name) {
    auto operation = std::make_shared<AsyncOperation>();
    // Shared with the runtime, which as a friend is what can set its done flag.
    Runtime::Current().RequestSceneLoad(name, operation);
    return operation;
}

const std::string& SceneManager::ActiveSceneName() {
    return Runtime::Current().ActiveSceneName();
}

}  // namespace engine
