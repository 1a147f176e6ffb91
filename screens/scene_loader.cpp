#include "screens/scene_loader.h"

#include <memory>

#include "engine/core/object_ref.h"
#include "engine/core/scene_manager.h"
#include "screens/loading_view_controller.h"
#include "screens/view_manager.h"

namespace brimtol {

namespace {

engine::Ref<SceneLoader>& Registered() {
    static engine::Ref<SceneLoader> loader;
    return loader;
}

void SetLoadingText(const char* text) {
    ViewManager* views = ViewManager::Instance();
    if (views != nullptr && views->LoadingViewController() != nullptr) {
        views->LoadingViewController()->SetLoadingText(text);
    }
}

}  // namespace

void SceneLoader::SetTargetScene(const std::string& sceneName) {
    targetScene = sceneName;
}

SceneLoader* SceneLoader::Find() {
    return Registered().Get();
}

void SceneLoader::Awake() {
    Registered() = this;
}

void SceneLoader::OnDestroy() {
    if (Registered() == this) {
        Registered() = nullptr;
    }
}

void SceneLoader::Start() {
    // Shows the loading view, whose fill routine asks this loader for the background load.
    if (ViewManager* views = ViewManager::Instance()) {
        views->OnLoadingSceneDone(engine::SceneManager::ActiveSceneName());
    }
    StartCoroutine(CRRunningText());
}

void SceneLoader::LoadScene(float delay) {
    StartCoroutine(LoadingScene(delay));
}

engine::Routine SceneLoader::CRRunningText() {
    int c = 1;
    SetLoadingText("LOADING.");
    co_await engine::WaitSeconds{0.1};
    for (;;) {
        const int old = c;
        c = old + 1;
        if (old == 0) {
            SetLoadingText("LOADING.");
        } else if (old == 1) {
            SetLoadingText("LOADING..");
        } else {
            SetLoadingText("LOADING...");
            c = 0;
        }
        co_await engine::WaitSeconds{0.1};
    }
}

engine::Routine SceneLoader::LoadingScene(float delay) {
    co_await engine::WaitSeconds{delay};
    const std::shared_ptr<engine::AsyncOperation> load =
        engine::SceneManager::LoadSceneAsync(targetScene);
    while (!load->isDone()) {
        co_await engine::WaitSeconds{0.1};
    }
}

}  // namespace brimtol
