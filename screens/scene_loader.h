#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/routine.h"

namespace brimtol {

// The driver of the scene "Loading": shows the loading view with its running text and, when
// asked, loads the recorded target scene in the background. Enter "Loading" only through
// ViewManager::LoadScene, which records the target first.
class SceneLoader : public engine::Component {
  public:
    // The scene the loading scene is to load; empty until the first SetTargetScene.
    static void SetTargetScene(const std::string& sceneName);
    static const std::string& TargetScene();
    // The scene loader of the open scenes, or nullptr.
    static SceneLoader* Find();

    // After `delay` seconds, starts the background load of the target scene.
    void LoadScene(float delay);

    // "LOADING.", "LOADING..", "LOADING...", again and again, 0.1 s apart.
    engine::Routine CRRunningText();
    // Waits `delay`, then loads the target in the background, polling every 0.1 s.
    engine::Routine LoadingScene(float delay);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void CheckWiring(engine::Wiring& wiring) const override;
};

}  // namespace brimtol
