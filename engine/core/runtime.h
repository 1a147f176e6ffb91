#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/routine_scheduler.h"

namespace engine {

class Component;
class GameObject;
class AsyncOperation;

// The engine's state for one run of the game: every game object, the frame loop,
// the routines, the clock and the scenes. One Runtime is current at a time; the
// static facades (Time, SceneManager, GameObject::Create, ...) act on it.
class Runtime {
  public:
    using SceneSetup = std::function<void()>;

    // Work that platform layers plug into the frame: UI pointer events after input,
    // the physics step inside each fixed step, drawing and audio at the end.
    struct Hooks {
        std::function<void()> afterInput;
        std::function<void(float)> physicsStep;
        std::function<void()> render;
    };

    static constexpr double kFixedDeltaTime = 0.02;
    static constexpr double kMaxDeltaTime = 1.0 / 3.0;

    Runtime();
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // Asserts when there is none: game code runs only inside a runtime.
    static Runtime& Current();
    static bool HasCurrent();

    // One frame, in the engine's fixed order:
    //   1. time step (clamped to 1/3 s), input, UI pointer events
    //   2. Start for components that have not started
    //   3. fixed steps of 0.02 s: FixedUpdate, physics, routines waiting for it, new Starts
    //   4. Update   5. routines waiting for a frame or time   6. LateUpdate
    //   7. pending scene loads   8. render and audio
    void Frame(double realDeltaTime);

    Hooks& hooks() { return hooks_; }

    // Scenes, registered by name.
    void RegisterScene(const std::string& name, SceneSetup setup);
    bool HasScene(const std::string& name) const;
    // Loads at once (for the first scene, before any frame).
    void LoadSceneNow(const std::string& name);
    void RequestSceneLoad(const std::string& name, std::shared_ptr<AsyncOperation> operation);
    const std::string& ActiveSceneName() const { return activeSceneName_; }

    // While a build is open, new components wait for Awake/OnEnable until the
    // outermost build closes, so builders can set fields first.
    void BeginBuild() { ++buildDepth_; }
    void EndBuild();

    std::int64_t FrameCount() const { return clock_.frame; }
    double GameTime() const { return clock_.time; }
    float DeltaTime() const { return deltaTime_; }
    int TargetFrameRate() const { return targetFrameRate_; }
    void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }
    const RoutineScheduler::Clock& Clock() const { return clock_; }
    RoutineScheduler& Routines() { return routines_; }
    std::size_t LiveObjectCount() const;

    // Called by GameObject and Component.
    GameObject* CreateObject(std::string name);
    void OnComponentAttached(Component& component, unsigned phases);
    void DestroyObject(GameObject& object);
    void Enable(GameObject& object);
    void Disable(GameObject& object);
    void MarkDontDestroyOnLoad(GameObject& object);

  private:
    struct SceneLoad {
        std::string name;
        std::shared_ptr<AsyncOperation> operation;
        std::int64_t requestFrame = 0;
    };

    void AwakeAndEnable(Component& component);
    void RunPendingStarts();
    void MergeNewComponents();
    void RunPhase(std::vector<Component*>& list, void (Component::*method)());
    void FixedStep();
    void ProcessSceneLoads();
    void PerformSceneLoad(const std::string& name);
    void ReleaseDestroyed();
    static void InsertSorted(std::vector<Component*>& list, Component* component);

    Hooks hooks_;
    RoutineScheduler routines_;
    RoutineScheduler::Clock clock_;
    double accumulator_ = 0.0;
    float deltaTime_ = 0.0f;
    int targetFrameRate_ = 60;
    std::uint64_t nextSequence_ = 1;

    std::vector<std::unique_ptr<GameObject>> objects_;
    bool anyDestroyed_ = false;
    std::vector<Component*> newComponents_;
    std::vector<Component*> pendingStarts_;
    std::vector<Component*> startBatch_;
    std::vector<Component*> fixedUpdates_;
    std::vector<Component*> updates_;
    std::vector<Component*> lateUpdates_;
    int buildDepth_ = 0;
    std::vector<Component*> awaitingAwake_;

    std::map<std::string, SceneSetup> scenes_;
    std::string activeSceneName_;
    int activeSceneId_ = 1;
    int nextSceneId_ = 2;
    std::vector<SceneLoad> sceneLoads_;
};

}  // namespace engine
