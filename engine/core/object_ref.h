#pragma once

#include <cstdint>
#include <vector>

namespace engine {

// Process-wide table of live engine objects (game objects and components). A slot's
// generation changes when its object is destroyed, so a Ref to it reads as null from
// then on instead of dangling.
class ObjectTable {
  public:
    struct Slot {
        void* object = nullptr;
        std::uint32_t generation = 0;
    };

    static std::uint32_t Register(void* object, std::uint32_t& generationOut);
    static void Unregister(std::uint32_t slot);
    static bool IsLive(std::uint32_t slot, std::uint32_t generation) {
        return slot < Slots().size() && Slots()[slot].generation == generation &&
               Slots()[slot].object != nullptr;
    }

  private:
    static std::vector<Slot>& Slots();
    static std::vector<std::uint32_t>& FreeSlots();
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
    T* Get() const {
        return ptr_ != nullptr && ObjectTable::IsLive(slot_, generation_) ? ptr_ : nullptr;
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
