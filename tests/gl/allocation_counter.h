#pragma once

#include <cstddef>

namespace brimtol::test {

// Heap allocations (calls of the global operator new) made by the calling thread so
// far; this test program replaces operator new to count them.
std::size_t HeapAllocationCount();

}  // namespace brimtol::test
