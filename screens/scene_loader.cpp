/*
 * Carries a scene name across a scene change and then loads that scene. The name and the current
 * loader sit in state held by the game context, not in the component, so the name can be set
 * before this loader exists. Awake registers the loader, Start has the loading view shown, and
 * that view calls back through Find and LoadScene to schedule the load. The running text goes on
 * in its own coroutine.
 */
#include "screens/scene_loader.h"

#include <memory>

#include "engine/core/game_context.h"
#include "engine/core/object_ref.h"
#include "engine/core/scene_manager.h"
#include "engine/core/wiring.h"
#include "screens/loading_view_controller.h"
#include "screens/view_manager.h"

namespace brimtol {

namespace {

// What outlives one loading scene: the recorded target, and the loader of the open scenes.
struct LoaderState {
    std::string targetScene;
    engine::Ref<SceneLoader> loader;
};

LoaderState& Shared() {
    return engine::GameContext::Current().State<LoaderState>();
}

engine::Ref<SceneLoader>& Registered() {
    return Shared().loader;
}

void SetLoadingText(const char* text) {
    ViewManager::Instance()->LoadingViewController()->SetLoadingText(text);
}

}  // namespace

void SceneLoader::SetTargetScene(const std::string& sceneName) {
    Shared().targetScene = sceneName;
}

const std::string& SceneLoader::TargetScene() {
    return Shared().targetScene;
}

SceneLoader* SceneLoader::Find() {
    return Registered().Get();
}

void SceneLoader::Awake() {
    // Must happen before Start, because showing the loading view there leads straight to a call of
    // Find. A later loader simply takes the place of an earlier one.
    Registered() = this;
}

void SceneLoader::OnDestroy() {
    // If another loader has registered in the meantime, its entry must survive the end of this
    // one.
    if (Registered() == this) {
        Registered() = nullptr;
    }
}

void SceneLoader::CheckWiring(engine::Wiring& wiring) const {
    wiring.RequireInstance("ViewManager", ViewManager::Instance());
}

void SceneLoader::Start() {
    // Shows the loading view, whose fill routine asks this loader for the background load.
    ViewManager::Instance()->OnLoadingSceneDone(engine::SceneManager::ActiveSceneName());
    StartCoroutine(CRRunningText());
}

void SceneLoader::LoadScene(float delay) {
    StartCoroutine(LoadingScene(delay));
}

engine::Routine SceneLoader::CRRunningText() {
    // The first text is set before the loop, so c starts at 1 and the loop goes on with two dots.
    // From there c runs 2, 0, 1 and round again, and the texts show three dots, one dot, two dots.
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
    // The target is read after the wait, so the name recorded at that moment is the one loaded.
    const std::shared_ptr<engine::AsyncOperation> load =
        engine::SceneManager::LoadSceneAsync(Shared().targetScene);
    while (!load->isDone()) {
        co_await engine::WaitSeconds{0.1};
    }
}

}  // namespace brimtol
