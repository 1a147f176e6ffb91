#include "engine/core/object_ref.h"

namespace engine {

namespace {
std::uint32_t nextGeneration = 1;
}

std::vector<ObjectTable::Slot>& ObjectTable::Slots() {
    static std::vector<Slot> slots;
    return slots;
}

std::vector<std::uint32_t>& ObjectTable::FreeSlots() {
    static std::vector<std::uint32_t> freeSlots;
    return freeSlots;
}

std::uint32_t ObjectTable::Register(void* object, std::uint32_t& generationOut) {
    std::uint32_t slot;
    if (!FreeSlots().empty()) {
        slot = FreeSlots().back();
        FreeSlots().pop_back();
    } else {
        slot = static_cast<std::uint32_t>(Slots().size());
        Slots().push_back({});
    }
    // Generations are unique across the whole process, so a stale Ref never matches
    // a newer object that happens to reuse its slot.
    generationOut = nextGeneration++;
    Slots()[slot] = {object, generationOut};
    return slot;
}

void ObjectTable::Unregister(std::uint32_t slot) {
    Slots()[slot] = {};
    FreeSlots().push_back(slot);
}

}  // namespace engine
