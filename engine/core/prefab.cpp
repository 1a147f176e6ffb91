/*
 * Brackets the prefab call and the placing of its root in one build; inside another build, waking
 * waits until the outermost one ends.
 */
#include "engine/core/prefab.h"

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"

namespace engine {

GameObject* Instantiate(const Prefab& prefab, glm::vec3 position, glm::quat rotation) {
    Runtime& runtime = Runtime::Current();
    runtime.BeginBuild();
    GameObject* root = prefab();
    root->transform().SetPosition(position);
    root->transform().SetRotation(rotation);
    root->SetActive(true);
    runtime.EndBuild();
    return root;
}

}  // namespace engine
