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
class ObjectTable;

// The engine's state for one run of the game: every game object, the simulation's part of
// the frame, the routines, the clock and the scenes. Owned by the GameContext; the static
// facades (Time, SceneManager, GameObject::Create, ...) act on the current context's.
class Runtime {
  public:
    using SceneSetup = std::function<void()>;

    // What the fixed steps move after FixedUpdate, before the routines waiting for it.
    class Simulation {
      public:
        virtual ~Simulation() = default;
        virtual void Step(float dt) = 0;
    };

    static constexpr double kFixedDeltaTime = 0.02;
    static constexpr double kMaxDeltaTime = 1.0 / 3.0;

    Runtime(ObjectTable& objects, Simulation& simulation);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // The current context's runtime; asserts when there is none.
    static Runtime& Current();
    static bool HasCurrent();

    // The frame's time step: the frame count, the game clock and DeltaTime move on (the step
    // clamped to 1/3 s). The frame function calls it before input and the UI pointer, so what
    // they start sees this frame's clock.
    void BeginFrame(double realDeltaTime);
    // The simulation's part of the frame, in the engine's fixed order:
    //   Start for components that have not started;
    //   fixed steps of 0.02 s: FixedUpdate, the simulation, routines waiting for it, new Starts;
    //   Update; routines waiting for a frame or time; LateUpdate;
    //   pending scene loads; the memory of destroyed objects released.
    void Frame();

    // Sets the frame count and the game clock as they stood before the next frame: a replay's run
    // takes up the clock of the run that made it, so its summary and trace read the same.
    void StartClockAt(std::int64_t frame, double time);

    // Destroys every object (OnDisable, OnDestroy) and every routine; the context does this
    // before it takes the rest of the game down.
    void DestroyAll();

    ObjectTable& objects() { return objects_; }

    // Scenes, registered by name.
    void RegisterScene(const std::string& name, SceneSetup setup);
    bool HasScene(const std::string& name) const;
    // Loads at once (for the first scene, before any frame).
    void LoadSceneNow(const std::string& name);
    void RequestSceneLoad(const std::string& name, std::shared_ptr<AsyncOperation> operation);
    const std::string& ActiveSceneName() const { return activeSceneName_; }

    // While a build is open, new components wait for Awake/OnEnable until the
    // outermost build closes, so builders can set fields first. Closing it then checks
    // every new component's wiring (Component::CheckWiring) and stops on the first gap.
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
    void CheckWiring(const std::vector<Component*>& batch) const;
    void RunPendingStarts();
    void MergeNewComponents();
    void RunPhase(std::vector<Component*>& list, void (Component::*method)());
    void FixedStep();
    void ProcessSceneLoads();
    void PerformSceneLoad(const std::string& name);
    void ReleaseDestroyed();
    static void InsertSorted(std::vector<Component*>& list, Component* component);

    ObjectTable& objects_;
    Simulation& simulation_;
    RoutineScheduler routines_;
    RoutineScheduler::Clock clock_;
    double accumulator_ = 0.0;
    double frameStep_ = 0.0;
    float deltaTime_ = 0.0f;
    int targetFrameRate_ = 60;
    std::uint64_t nextSequence_ = 1;

    std::vector<std::unique_ptr<GameObject>> gameObjects_;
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
