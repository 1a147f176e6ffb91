/*
 * Checks the game's random generator: integer ranges by the extremes they reach over many draws,
 * float ranges by their bounds, and seeding by comparing whole sequences. The calls are static, so
 * the fixture keeps a context alive before a test seeds or draws.
 */
#include <gtest/gtest.h>

#include "engine/core/game_context.h"
#include "engine/core/random.h"

namespace engine {
namespace {

// The generator belongs to a game's context.
class RandomTest : public ::testing::Test {
  protected:
    GameContext context;
};

TEST_F(RandomTest, IntRangeIncludesLowerBoundAndExcludesUpper) {
    Random::InitState(7);
    // Equal bounds yield that value, and reversed bounds still leave out the second one: {5, 2}
    // gives 3 to 5.
    const struct {
        int a;
        int b;
        int lowest;
        int highest;
    } cases[] = {{3, 5, 3, 4}, {0, 1, 0, 0}, {4, 4, 4, 4}, {-2, 2, -2, 1}, {5, 2, 3, 5}};
    for (const auto& c : cases) {
        // Both trackers start just outside the expected range on the wrong side, so the first draw
        // in range replaces them and an end that is not reached fails the case.
        int lowest = c.highest + 1;
        int highest = c.lowest - 1;
        for (int i = 0; i < 2000; ++i) {
            const int v = Random::Range(c.a, c.b);
            lowest = std::min(lowest, v);
            highest = std::max(highest, v);
        }
        EXPECT_EQ(lowest, c.lowest) << c.a << ".." << c.b;
        EXPECT_EQ(highest, c.highest) << c.a << ".." << c.b;
    }
}

TEST_F(RandomTest, ExtremeIntRangeDoesNotOverflow) {
    for (int i = 0; i < 1000; ++i) {
        // The distance between these bounds is 2^32 - 1, more than an int can hold.
        const int v = Random::Range(INT_MIN, INT_MAX);
        EXPECT_LT(v, INT_MAX);
    }
}

TEST_F(RandomTest, FloatRangeStaysWithinBothBoundsAndEqualBoundsGiveTheBound) {
    Random::InitState(11);
    for (int i = 0; i < 10000; ++i) {
        const float v = Random::Range(30.0f, 45.0f);
        ASSERT_GE(v, 30.0f);
        ASSERT_LE(v, 45.0f);
        const float u = Random::value();
        ASSERT_GE(u, 0.0f);
        ASSERT_LE(u, 1.0f);
    }
    EXPECT_EQ(Random::Range(2.5f, 2.5f), 2.5f);
}

TEST_F(RandomTest, SameSeedGivesTheSameSequence) {
    auto draw = [](std::uint64_t seed) {
        Random::InitState(seed);
        std::vector<float> values;
        for (int i = 0; i < 50; ++i) {
            values.push_back(Random::Range(0.0f, 100.0f));
            values.push_back(static_cast<float>(Random::Range(0, 1000)));
        }
        return values;
    };
    EXPECT_EQ(draw(42), draw(42));
    EXPECT_NE(draw(42), draw(43));
}

}  // namespace
}  // namespace engine
