/*
 * Sets up the loading scene by running the two shared builders in turn and then adding a
 * SceneLoader on an object of its own.
 */
#include "content/scenes/loading_scene.h"

#include "content/scenes/services_setup.h"
#include "content/scenes/view_manager_setup.h"
#include "engine/core/game_object.h"
#include "screens/scene_loader.h"

namespace brimtol {

void BuildLoadingScene(const GameSetup& setup) {
    BuildServicesRegistry(setup.settings);
    BuildViewManager();
    engine::GameObject::Create("SceneLoader")->AddComponent<SceneLoader>();
}

}  // namespace brimtol
