/*
 * Checks that the heap allocation count stays put while a vector fills reserved room and rises
 * once it has to grow.
 */
#include "engine/diagnostics/heap_allocation_count.h"

#include <vector>

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(AllocationCounterTest, SeesAGrowingVectorButNotAReservedOne) {
    std::vector<int> values;
    values.reserve(8);
    // Taken after reserve, which itself allocates.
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
