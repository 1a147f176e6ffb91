#include "engine/core/object_ref.h"

#include <atomic>

#include "engine/core/game_context.h"

namespace engine {

namespace {
// Generations are unique across the whole process, so a stale Ref never matches a newer
// object that happens to reuse its slot, in this context or a later one.
std::atomic<std::uint32_t> nextGeneration{1};
}  // namespace

ObjectTable* ObjectTable::Current() {
    GameContext* context = GameContext::CurrentOrNull();
    return context != nullptr ? &context->objects() : nullptr;
}

std::uint32_t ObjectTable::Register(void* object, std::uint32_t& generationOut) {
    std::uint32_t slot;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(slots_.size());
        slots_.push_back({});
    }
    generationOut = nextGeneration++;
    slots_[slot] = {object, generationOut};
    return slot;
}

void ObjectTable::Unregister(std::uint32_t slot) {
    slots_[slot] = {};
    freeSlots_.push_back(slot);
}

}  // namespace engine
