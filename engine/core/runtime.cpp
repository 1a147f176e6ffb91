/*
 * Runs the life cycle of game objects and their components, from waking and starting through
 * per-frame calls to destruction and scene changes. A component enters through OnComponentAttached
 * and wakes at once, or when the outermost open build closes; if it takes part in a phase it also
 * waits in newComponents_ until a merge sorts it into the start and phase lists. Destroying sets
 * flags and unregisters, while the memory stays until ReleaseDestroyed runs at the end of Frame,
 * so raw pointers in the lists remain readable in between. BeginFrame has to precede Frame, which
 * uses the step and clock it sets.
 */
#include "engine/core/runtime.h"

#include <algorithm>
#include <cassert>

#include "engine/core/game_context.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/object_ref.h"
#include "engine/core/scene_manager.h"
#include "engine/core/wiring.h"

namespace engine {

namespace {
// A frame step of exactly 0.02 s must count as one fixed step despite rounding.
constexpr double kAccumulatorTolerance = 1e-9;
}  // namespace

Runtime::Runtime(ObjectTable& objects, Simulation& simulation)
    : objects_(objects), simulation_(simulation) {
    gameObjects_.reserve(1024);
    // startBatch_ trades buffers with pendingStarts_ in each round of Starts, so both get the
    // reserve.
    for (auto* list : {&newComponents_, &pendingStarts_, &startBatch_, &fixedUpdates_, &updates_,
                       &lateUpdates_}) {
        list->reserve(1024);
    }
}

Runtime::~Runtime() {
    DestroyAll();
}

void Runtime::DestroyAll() {
    routines_.KillAll();
    // Roots are collected first because DestroyObject runs callbacks that may create objects and
    // so grow gameObjects_ during the walk. Children go down with their root.
    std::vector<GameObject*> roots;
    for (const auto& object : gameObjects_) {
        if (!object->IsDestroyed() && object->transform().Parent() == nullptr) {
            roots.push_back(object.get());
        }
    }
    for (GameObject* root : roots) {
        DestroyObject(*root);
    }
    // OnDisable and OnDestroy may have started routines since the first kill.
    routines_.KillAll();
    gameObjects_.clear();
}

Runtime& Runtime::Current() {
    return GameContext::Current().runtime();
}

bool Runtime::HasCurrent() {
    return GameContext::CurrentOrNull() != nullptr;
}

void Runtime::BeginFrame(double realDeltaTime) {
    // A stall of 0.5 s counts as 1/3 s, so game time falls behind real time instead of the next
    // Frame running a long burst of fixed steps; with the carried remainder it runs at most 17. A
    // negative step counts as zero.
    frameStep_ = std::clamp(realDeltaTime, 0.0, kMaxDeltaTime);
    ++clock_.frame;
    clock_.time += frameStep_;
    deltaTime_ = static_cast<float>(frameStep_);
}

void Runtime::StartClockAt(std::int64_t frame, double time) {
    clock_.frame = frame;
    clock_.time = time;
}

void Runtime::Frame() {
    const double dt = frameStep_;
    RunPendingStarts();

    // Time left over carries to the next frame: a 0.05 s frame runs two fixed steps and keeps 0.01
    // s, then a 0.016 s frame makes that 0.026 s, runs one and keeps 0.006 s.
    accumulator_ += dt;
    while (accumulator_ + kAccumulatorTolerance >= kFixedDeltaTime) {
        accumulator_ -= kFixedDeltaTime;
        FixedStep();
    }
    // FixedStep leaves deltaTime_ at the fixed step, so the frame's own step is put back before
    // Update.
    deltaTime_ = static_cast<float>(dt);

    RunPhase(updates_, &Component::Update);
    routines_.ResumeFrameWaits(clock_);
    RunPhase(lateUpdates_, &Component::LateUpdate);

    ProcessSceneLoads();
    ReleaseDestroyed();
}

void Runtime::FixedStep() {
    deltaTime_ = static_cast<float>(kFixedDeltaTime);
    RunPhase(fixedUpdates_, &Component::FixedUpdate);
    simulation_.Step(static_cast<float>(kFixedDeltaTime));
    // Counted before the resume, so the clock handed to the waiting routines includes the step
    // just taken.
    ++clock_.physicsStep;
    routines_.ResumeFixedStepWaits(clock_);
    RunPendingStarts();
}

void Runtime::RunPhase(std::vector<Component*>& list, void (Component::*method)()) {
    MergeNewComponents();
    // A component attached by a callback goes to newComponents_, so this list does not grow during
    // the walk. One attached in Update is merged before LateUpdate but passed over there, since it
    // starts no earlier than the next frame.
    const std::size_t count = list.size();
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = list[i];
        if (c->destroyed_ || !c->started_ || !c->owner_->activeInHierarchy()) {
            continue;
        }
        (c->*method)();
    }
}

void Runtime::RunPendingStarts() {
    MergeNewComponents();
    for (;;) {
        startBatch_.clear();
        // The swap frees pendingStarts_ to take back components that cannot start yet. They return
        // in walking order, so the list stays sorted for InsertSorted.
        startBatch_.swap(pendingStarts_);
        for (Component* c : startBatch_) {
            if (c->destroyed_) {
                continue;
            }
            if (!c->awoken_ || !c->owner_->activeInHierarchy()) {
                pendingStarts_.push_back(c);
                continue;
            }
            // Set even for a component without a Start phase, because RunPhase passes over
            // anything not started.
            c->started_ = true;
            if ((c->phases_ & Component::kStart) != 0) {
                c->Start();
            }
        }
        startBatch_.clear();
        // A Start may attach components; looping until none are new lets those start in this same
        // call.
        if (newComponents_.empty()) {
            break;
        }
        MergeNewComponents();
    }
}

// Keeps a list ordered by execution order, then by attach order. With (0, 5) and (10, 2) present,
// (0, 7) lands between them. The binary search relies on a component's ExecutionOrder not changing
// while it is listed.
void Runtime::InsertSorted(std::vector<Component*>& list, Component* component) {
    const auto key = [](const Component* c) {
        return std::pair<int, std::uint64_t>(c->ExecutionOrder(), c->sequence_);
    };
    const auto position =
        std::upper_bound(list.begin(), list.end(), component,
                         [&](const Component* a, const Component* b) { return key(a) < key(b); });
    list.insert(position, component);
}

void Runtime::MergeNewComponents() {
    for (Component* c : newComponents_) {
        if (c->destroyed_) {
            continue;
        }
        InsertSorted(pendingStarts_, c);
        if ((c->phases_ & Component::kFixedUpdate) != 0) {
            InsertSorted(fixedUpdates_, c);
        }
        if ((c->phases_ & Component::kUpdate) != 0) {
            InsertSorted(updates_, c);
        }
        if ((c->phases_ & Component::kLateUpdate) != 0) {
            InsertSorted(lateUpdates_, c);
        }
    }
    newComponents_.clear();
}

GameObject* Runtime::CreateObject(std::string name) {
    // Growth of the vector moves the unique_ptrs and not the objects, so the returned pointer
    // holds until the object is released.
    gameObjects_.push_back(
        std::unique_ptr<GameObject>(new GameObject(std::move(name), activeSceneId_)));
    return gameObjects_.back().get();
}

void Runtime::OnComponentAttached(Component& component, unsigned phases) {
    if (component.owner_->IsDestroyed()) {
        // Added to an object destroyed earlier in this frame: it never comes alive.
        component.destroyed_ = true;
        objects_.Unregister(component.slot_);
        return;
    }
    component.sequence_ = nextSequence_++;
    component.phases_ = phases;
    // A component with no phases stays out of the lists but still wakes below.
    if (phases != 0) {
        newComponents_.push_back(&component);
    }
    if (buildDepth_ > 0) {
        awaitingAwake_.push_back(&component);
    } else {
        AwakeAndEnable(component);
    }
}

void Runtime::EndBuild() {
    assert(buildDepth_ > 0);
    // With two builds open, the first close drops the depth to 1 and returns; the second reaches 0
    // and wakes everything gathered, in attach order.
    if (--buildDepth_ > 0) {
        return;
    }
    // Awake may build more objects; those form their own batch.
    std::vector<Component*> batch;
    batch.swap(awaitingAwake_);
    for (Component* c : batch) {
        AwakeAndEnable(*c);
    }
    CheckWiring(batch);
}

void Runtime::CheckWiring(const std::vector<Component*>& batch) const {
    // After the wake, so a duplicate that destroyed itself is passed over and the single
    // instances registered in Awake can be required. Memory of the destroyed is released only
    // at the end of the frame, so every pointer of the batch is still readable here.
    for (const Component* c : batch) {
        if (!c->destroyed_) {
            Wiring wiring(activeSceneName_, *c);
            c->CheckWiring(wiring);
        }
    }
}

void Runtime::AwakeAndEnable(Component& component) {
    if (component.destroyed_ || component.awoken_) {
        return;
    }
    component.awoken_ = true;
    component.Awake();
    // Awake may have destroyed the component, deactivated its object, or toggled it so that Enable
    // already made the call. enabledCalled_ pairs each OnEnable with one OnDisable.
    if (!component.destroyed_ && component.owner_->activeInHierarchy() &&
        !component.enabledCalled_) {
        component.enabledCalled_ = true;
        component.OnEnable();
    }
}

void Runtime::Enable(GameObject& object) {
    auto& components = object.components_;
    // Size and activity are read again each turn, since OnEnable may attach components or
    // deactivate the object. Components not yet awake are left to AwakeAndEnable.
    for (std::size_t i = 0; i < components.size() && object.activeInHierarchy(); ++i) {
        Component& c = *components[i];
        if (c.awoken_ && !c.enabledCalled_ && !c.destroyed_) {
            c.enabledCalled_ = true;
            c.OnEnable();
        }
    }
}

void Runtime::Disable(GameObject& object) {
    auto& components = object.components_;
    for (std::size_t i = 0; i < components.size(); ++i) {
        Component& c = *components[i];
        routines_.KillOwnedBy(c);
        if (c.enabledCalled_) {
            c.enabledCalled_ = false;
            c.OnDisable();
        }
    }
}

void Runtime::DestroyObject(GameObject& object) {
    if (object.destroyed_) {
        return;
    }
    Transform& transform = object.transform_;
    // Each destroyed child detaches itself from this transform, which is what shrinks the list and
    // ends the loop.
    while (transform.ChildCount() > 0) {
        DestroyObject(transform.GetChild(0)->gameObject());
    }
    auto& components = object.components_;
    // Every OnDisable runs before the first OnDestroy below, so a component being disabled does
    // not meet siblings already torn down by this call.
    for (std::size_t i = 0; i < components.size(); ++i) {
        Component& c = *components[i];
        routines_.KillOwnedBy(c);
        if (c.enabledCalled_) {
            c.enabledCalled_ = false;
            c.OnDisable();
        }
    }
    for (std::size_t i = 0; i < components.size(); ++i) {
        Component& c = *components[i];
        if (c.destroyed_) {
            continue;
        }
        // Catches routines started by the callbacks that ran since the first kill.
        routines_.KillOwnedBy(c);
        // A component destroyed before its build closed has not had Awake, so it gets no OnDestroy
        // either.
        if (c.awoken_) {
            c.OnDestroy();
        }
        c.destroyed_ = true;
        objects_.Unregister(c.slot_);
    }
    object.destroyed_ = true;
    object.activeInHierarchy_ = false;
    transform.DetachFromParent();
    objects_.Unregister(object.slot_);
    anyDestroyed_ = true;
}

void Runtime::MarkDontDestroyOnLoad(GameObject& object) {
    if (object.transform_.Parent() == nullptr) {
        // Scene ids are handed out from 1 upwards, so 0 belongs to no loaded scene. The call does
        // nothing for a child object; a child shares the fate of its root.
        object.sceneId_ = 0;
    }
}

std::size_t Runtime::LiveObjectCount() const {
    return static_cast<std::size_t>(std::count_if(gameObjects_.begin(), gameObjects_.end(),
                                                  [](const auto& o) { return !o->IsDestroyed(); }));
}

void Runtime::RegisterScene(const std::string& name, SceneSetup setup) {
    scenes_[name] = std::move(setup);
}

bool Runtime::HasScene(const std::string& name) const {
    return scenes_.count(name) != 0;
}

void Runtime::LoadSceneNow(const std::string& name) {
    PerformSceneLoad(name);
}

void Runtime::RequestSceneLoad(const std::string& name, std::shared_ptr<AsyncOperation> operation) {
    sceneLoads_.push_back({name, std::move(operation), clock_.frame});
}

void Runtime::ProcessSceneLoads() {
    // One load per frame: the first request that is due. A background load is due
    // from the frame after its request, so its handle is never done at once.
    for (std::size_t i = 0; i < sceneLoads_.size(); ++i) {
        // A background load requested in frame 10 is passed over in frame 10 and due in frame 11.
        // A plain request behind it in the queue can go first.
        if (sceneLoads_[i].operation && sceneLoads_[i].requestFrame >= clock_.frame) {
            continue;
        }
        // Taken out of the queue before it runs, because the scene's setup may request another
        // load and reallocate sceneLoads_.
        SceneLoad load = std::move(sceneLoads_[i]);
        sceneLoads_.erase(sceneLoads_.begin() + static_cast<std::ptrdiff_t>(i));
        PerformSceneLoad(load.name);
        if (load.operation) {
            load.operation->done_ = true;
        }
        return;
    }
}

void Runtime::PerformSceneLoad(const std::string& name) {
    const auto scene = scenes_.find(name);
    if (scene == scenes_.end()) {
        Log::Error("no scene named \"" + name + "\"; staying in \"" + activeSceneName_ + "\"");
        return;
    }
    std::vector<GameObject*> roots;
    for (const auto& object : gameObjects_) {
        if (!object->IsDestroyed() && object->transform().Parent() == nullptr &&
            !object->IsDontDestroyOnLoad()) {
            roots.push_back(object.get());
        }
    }
    for (GameObject* root : roots) {
        DestroyObject(*root);
    }
    activeSceneName_ = name;
    // The new id is set before the setup runs, so the objects it creates belong to the new scene.
    activeSceneId_ = nextSceneId_++;
    BeginBuild();
    scene->second();
    EndBuild();
}

void Runtime::ReleaseDestroyed() {
    if (!anyDestroyed_) {
        return;
    }
    anyDestroyed_ = false;
    const auto dead = [](const Component* c) { return c->destroyed_; };
    // The lists are purged before the objects are freed, as the test reads destroyed_ through
    // their pointers. startBatch_ is not listed because RunPendingStarts leaves it empty.
    for (auto* list : {&newComponents_, &pendingStarts_, &fixedUpdates_, &updates_, &lateUpdates_,
                       &awaitingAwake_}) {
        list->erase(std::remove_if(list->begin(), list->end(), dead), list->end());
    }
    gameObjects_.erase(std::remove_if(gameObjects_.begin(), gameObjects_.end(),
                                      [](const auto& o) { return o->IsDestroyed(); }),
                       gameObjects_.end());
}

}  // namespace engine
