#pragma once

#include <cstddef>

namespace brimtol {

// Heap allocations (calls of the global operator new, from any thread) since the
// program started. The program replaces operator new to count them; compare two
// readings around the code to measure.
std::size_t HeapAllocationCount();

}  // namespace brimtol
