// Replaces the global operator new for the engine test program, counting each
// thread's allocations so tests can prove a steady frame allocates nothing.
#include "allocation_counter.h"

#include <cstdlib>
#include <new>
#include <vector>

#include <gtest/gtest.h>

namespace {

thread_local std::size_t allocations = 0;

void* Allocate(std::size_t size) {
    ++allocations;
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace engine {

std::size_t HeapAllocationCount() {
    return allocations;
}

namespace {

TEST(AllocationCounterTest, SeesAGrowingVectorButNotAReservedOne) {
    std::vector<int> values;
    values.reserve(8);
    const std::size_t before = HeapAllocationCount();
    for (int i = 0; i < 8; ++i) {
        values.push_back(i);
    }
    EXPECT_EQ(HeapAllocationCount(), before);
    values.push_back(8);
    EXPECT_GT(HeapAllocationCount(), before);
    EXPECT_EQ(values.size(), 9u);
}

}  // namespace
}  // namespace engine
