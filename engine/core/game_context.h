#pragma once

#include <cassert>
#include <cstddef>
#include <memory>
#include <vector>

#include "engine/core/object_ref.h"

namespace engine {

class EventSystem;
class HttpClient;
struct InputState;
class PhysicsWorld;
class Preferences;
class Runtime;

// Everything one running game has, owned in one place: the runtime (objects, scenes,
// routines, clock), the table behind Ref, the physics world, the UI's event state, the input
// (pointer, keyboard queue, hold control), the preferences store and the HTTP client the
// platform lends it, the per-kind lists of enabled components that renderers, cameras, audio
// and canvases are drawn and mixed from, and any other per-game state (the random generator,
// a manager's single Instance, a static event) through State<T>. Nothing of a game outlives
// its context, and a new context starts empty.
//
// One context is current per thread: the engine's static facades (Time, Input, Random,
// SceneManager, GameObject::Create, a manager's Instance()) act on it. Making a context makes
// it current; there is at most one per thread.
class GameContext {
  public:
    GameContext();
    // Destroys every object first (their OnDisable and OnDestroy still see the context), then
    // the per-game state in the reverse order of its making.
    ~GameContext();
    GameContext(const GameContext&) = delete;
    GameContext& operator=(const GameContext&) = delete;

    // Asserts when there is none: game code runs only inside a context.
    static GameContext& Current();
    static GameContext* CurrentOrNull();

    Runtime& runtime() { return *runtime_; }
    const Runtime& runtime() const { return *runtime_; }
    ObjectTable& objects() { return objects_; }
    PhysicsWorld& physics() { return *physics_; }
    EventSystem& events() { return *events_; }
    InputState& input() { return *input_; }
    // An empty store in memory until the platform gives the real one.
    Preferences& preferences() { return *preferences_; }
    const Preferences& preferences() const { return *preferences_; }
    void SetPreferences(std::unique_ptr<Preferences> store);
    // A client whose every request fails at once (no network) until the platform gives one.
    HttpClient& http() { return *http_; }
    void SetHttp(std::unique_ptr<HttpClient> client);

    // The enabled components of kind T, kept by the components themselves (OnEnable adds,
    // OnDisable removes).
    template <class T>
    std::vector<T*>& Components();
    // The context's one T, default-made on first use.
    template <class T>
    T& State();

  private:
    template <class T>
    struct ComponentList {
        ComponentList() { items.reserve(256); }
        std::vector<T*> items;
    };
    struct Slot {
        void* object = nullptr;
        void (*destroy)(void*) = nullptr;
    };

    // The current context of this thread: read by every facade call, so it is read directly.
    static constinit thread_local GameContext* current_;

    static std::size_t NewKind();
    template <class T>
    static std::size_t KindOf() {
        static const std::size_t kind = NewKind();
        return kind;
    }
    template <class T>
    T& Make(std::size_t kind);

    ObjectTable objects_;
    std::unique_ptr<Runtime> runtime_;
    std::unique_ptr<PhysicsWorld> physics_;
    std::unique_ptr<EventSystem> events_;
    std::unique_ptr<InputState> input_;
    std::unique_ptr<Preferences> preferences_;
    std::unique_ptr<HttpClient> http_;
    std::vector<Slot> slots_;
    // Slot indices in the order they were made, for destruction in reverse.
    std::vector<std::size_t> made_;
};

inline GameContext& GameContext::Current() {
    assert(current_ != nullptr && "no GameContext is current");
    return *current_;
}

inline GameContext* GameContext::CurrentOrNull() {
    return current_;
}

template <class T>
std::vector<T*>& GameContext::Components() {
    return State<ComponentList<T>>().items;
}

template <class T>
T& GameContext::State() {
    const std::size_t kind = KindOf<T>();
    if (kind < slots_.size() && slots_[kind].object != nullptr) {
        return *static_cast<T*>(slots_[kind].object);
    }
    return Make<T>(kind);
}

template <class T>
T& GameContext::Make(std::size_t kind) {
    if (kind >= slots_.size()) {
        slots_.resize(kind + 1);
    }
    T* object = new T();
    slots_[kind] = {object, [](void* made) { delete static_cast<T*>(made); }};
    made_.push_back(kind);
    return *object;
}

}  // namespace engine
