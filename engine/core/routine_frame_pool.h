#pragma once

#include <cstddef>

namespace engine {

// Recycles coroutine frames by size class, and cuts new ones from large blocks, so that
// starting a routine in play does not touch the heap once the program has started its first.
// Frames are never returned to the system; main thread only.
class RoutineFramePool {
  public:
    static void* Allocate(std::size_t size);
    static void Free(void* frame, std::size_t size);
};

}  // namespace engine
