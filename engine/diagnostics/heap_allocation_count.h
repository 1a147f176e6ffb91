#pragma once

#include <cstddef>

namespace engine {

// Heap allocations (calls of the global operator new) made by the calling thread so
// far. Programs that link brimtol_heap_count get counting replacements of operator
// new and delete; compare two readings around the code to measure.
std::size_t HeapAllocationCount();

}  // namespace engine
