/*
 * Checks how the pool hands out rings, first by asking it directly and then by counting rings
 * after a level start. A returned ring is inactive and stays free until the caller activates it,
 * so reuse depends on the active flag and the ring's kind.
 */
#include "gameplay/pool_manager.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/gameplay/game_world.h"

namespace brimtol {
namespace {

using test::Entry;
using test::GameWorld;
using test::Rings;

TEST(PoolManagerTest, ClonesOnlyWhenNoFreeRingOfTheKindExists) {
    // No entry serves level 1, so the level start takes nothing from the pool.
    GameWorld world({.levels = {}});
    world.Load();
    PoolManager& pool = world.pool();
    ASSERT_TRUE(pool.ListStackControl().empty());

    StackController* first = pool.GetStackController(StackType::STACK_8_PARTS);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->gameObject().activeSelf());
    EXPECT_EQ(first->StackType(), StackType::STACK_8_PARTS);
    EXPECT_EQ(first->stackPartControls.size(), 8u);
    for (StackPartController* part : first->stackPartControls) {
        EXPECT_TRUE(part->rigid->isKinematic());
    }
    EXPECT_EQ(pool.ListStackControl().size(), 1u);

    // The first ring was never activated, so a second request gets the same one. Callers must
    // activate a ring before asking for another.
    EXPECT_EQ(pool.GetStackController(StackType::STACK_8_PARTS), first);
    EXPECT_EQ(pool.ListStackControl().size(), 1u);

    first->gameObject().SetActive(true);
    StackController* second = pool.GetStackController(StackType::STACK_8_PARTS);
    EXPECT_NE(second, first);
    EXPECT_EQ(pool.ListStackControl().size(), 2u);

    StackController* other = pool.GetStackController(StackType::STACK_16_PARTS);
    EXPECT_EQ(other->stackPartControls.size(), 16u);
    // The free eight-part ring is found again although a ring of another kind was added after it.
    EXPECT_EQ(pool.GetStackController(StackType::STACK_8_PARTS), second);
    EXPECT_EQ(pool.ListStackControl().size(), 3u);
}

TEST(PoolManagerTest, TheMeasuringRingBecomesTheFirstSixPartRingOfTheTower) {
    const struct {
        const char* name;
        std::vector<StackConfig> groups;
        // Includes the measuring ring: 3 + 2 = 5 and 2 + 2 = 4 when the tower uses it, but 4 + 1 =
        // 5 when no six-part ring is needed.
        std::size_t poolSize;
    } cases[] = {
        {"only six-part rings", {Rings(3), Rings(2)}, 5},
        {"no six-part ring: the measuring ring stays in the pool",
         {Rings(4, StackType::STACK_8_PARTS)},
         5},
        {"mixed", {Rings(2), Rings(2, StackType::STACK_10_PARTS)}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameWorld world({.levels = {Entry(1, 10, c.groups)}});
        world.Start();
        EXPECT_EQ(world.pool().ListStackControl().size(), c.poolSize);
        EXPECT_EQ(GameWorld::RingsTopDown().size(),
                  static_cast<std::size_t>(world.manager().TotalStack()));
    }
}

}  // namespace
}  // namespace brimtol
