#pragma once

#include <cstdint>
#include <vector>

namespace engine {

// The table of a game's live engine objects (game objects and components), owned by its
// GameContext. A slot's generation changes when its object is destroyed, so a Ref to it reads
// as null from then on instead of dangling.
class ObjectTable {
  public:
    struct Slot {
        void* object = nullptr;
        std::uint32_t generation = 0;
    };

    // The current context's table, or nullptr when no context is current.
    static ObjectTable* Current();

    std::uint32_t Register(void* object, std::uint32_t& generationOut);
    void Unregister(std::uint32_t slot);
    bool IsLive(std::uint32_t slot, std::uint32_t generation) const {
        return slot < slots_.size() && slots_[slot].generation == generation &&
               slots_[slot].object != nullptr;
    }

  private:
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> freeSlots_;
};

// A weak, generation-checked reference to a game object or component: Get() returns
// nullptr once the object has been destroyed.
template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(T* object) { Reset(object); }  // NOLINT: implicit from a live object, like a pointer

    void Reset(T* object) {
        ptr_ = object;
        if (object != nullptr) {
            slot_ = object->ObjectSlot();
            generation_ = object->ObjectGeneration();
        }
    }
    // Also nullptr once the object's context is gone.
    T* Get() const {
        if (ptr_ == nullptr) {
            return nullptr;
        }
        const ObjectTable* table = ObjectTable::Current();
        return table != nullptr && table->IsLive(slot_, generation_) ? ptr_ : nullptr;
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const T* other) const { return Get() == other; }

  private:
    T* ptr_ = nullptr;
    std::uint32_t slot_ = 0;
    std::uint32_t generation_ = 0;
};

}  // namespace engine
