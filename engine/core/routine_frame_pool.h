#pragma once

#include <cstddef>

namespace engine {

// Recycles coroutine frames by size class so that starting a routine in a steady
// frame does not touch the heap once the pool has warmed up. Frames are never
// returned to the system; main thread only.
class RoutineFramePool {
  public:
    static void* Allocate(std::size_t size);
    static void Free(void* frame, std::size_t size);
};

}  // namespace engine
