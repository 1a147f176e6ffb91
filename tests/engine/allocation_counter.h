#pragma once

#include <cstddef>

namespace engine {

// Heap allocations (calls of the global operator new) made by the calling thread so
// far. Compare two readings around the code under test.
std::size_t HeapAllocationCount();

}  // namespace engine
