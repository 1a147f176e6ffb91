/*
 * Builds and tears down one game's state around the thread's current pointer. The pointer is set
 * before the runtime, events and input are made and cleared only after they are gone, so code they
 * run can call Current(). Per-kind state sits in slots_, indexed by the numbers NewKind hands out.
 */
#include "engine/core/game_context.h"

#include <atomic>
#include <cassert>

#include "engine/core/runtime.h"
#include "engine/input/input_state.h"
#include "engine/physics/physics_world.h"
#include "engine/platform/http_client.h"
#include "engine/platform/preferences.h"
#include "engine/ui/event_system.h"

namespace engine {

constinit thread_local GameContext* GameContext::current_ = nullptr;

namespace {
// Shared by the contexts of all threads, hence atomic; a context whose first kind is 5 grows
// slots_ to 6 entries.
std::atomic<std::size_t> nextKind{0};
}  // namespace

GameContext::GameContext()
    : physics_(std::make_unique<PhysicsWorld>()),
      preferences_(std::make_unique<MemoryPreferences>()),
      http_(std::make_unique<NullHttpClient>()) {
    assert(current_ == nullptr && "only one GameContext per thread");
    current_ = this;
    runtime_ = std::make_unique<Runtime>(objects_, *physics_);
    events_ = std::make_unique<EventSystem>();
    input_ = std::make_unique<InputState>();
}

GameContext::~GameContext() {
    runtime_->DestroyAll();
    for (auto kind = made_.rbegin(); kind != made_.rend(); ++kind) {
        Slot& slot = slots_[*kind];
        slot.destroy(slot.object);
        slot = {};
    }
    events_.reset();
    input_.reset();
    // The runtime was constructed on *physics_, so physics_ must outlast it.
    runtime_.reset();
    http_.reset();
    preferences_.reset();
    physics_.reset();
    current_ = nullptr;
}

void GameContext::SetPreferences(std::unique_ptr<Preferences> store) {
    assert(store != nullptr);
    preferences_ = std::move(store);
}

void GameContext::SetHttp(std::unique_ptr<HttpClient> client) {
    assert(client != nullptr);
    http_ = std::move(client);
}

std::size_t GameContext::NewKind() {
    return nextKind++;
}

}  // namespace engine
