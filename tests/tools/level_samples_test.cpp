/*
 * Feeds SampleLevels small tables of level ranges and compares the (entry, level) pairs it picks.
 * A range's upper end is exclusive and the earliest matching entry serves a level, so an entry may
 * be sampled later than its own start or not at all. Further samples come 10 and 60 levels after
 * an entry's first one, as long as it still covers them.
 */
#include "tools/level_samples.h"

#include <gtest/gtest.h>

#include <limits>
#include <utility>
#include <vector>

namespace brimtol {
namespace {

constexpr int kNoEnd = std::numeric_limits<int>::max();

std::vector<LevelConfig> Table(const std::vector<std::pair<int, int>>& ranges) {
    std::vector<LevelConfig> table;
    for (const auto& [from, to] : ranges) {
        table.emplace_back(LevelConfig::Desc{.minLevel = from, .maxLevel = to});
    }
    return table;
}

TEST(LevelSamplesTest, EachEntryAtTheFirstLevelItServesAndAPlateauFurtherOn) {
    // In the overlap case levels 5 to 9 belong to entry 0, so entry 1 is first sampled at 10. Ten
    // levels on is 20, its exclusive end, so it gets no second sample.
    const struct {
        const char* what;
        std::vector<std::pair<int, int>> ranges;
        // (entry, level) in order.
        std::vector<std::pair<std::size_t, int>> samples;
    } cases[] = {
        {"consecutive, open-ended last",
         {{1, 3}, {3, 6}, {6, kNoEnd}},
         {{0, 1}, {1, 3}, {2, 6}, {2, 16}, {2, 66}}},
        {"an overlap: the earlier entry wins", {{1, 10}, {5, 20}}, {{0, 1}, {1, 10}}},
        {"an entry hidden by an earlier one", {{1, 10}, {2, 5}, {10, 12}}, {{0, 1}, {2, 10}}},
        {"levels start at 1", {{0, 4}}, {{0, 1}}},
        {"a long entry that is not the last",
         {{1, 100}, {100, 101}},
         {{0, 1}, {0, 11}, {0, 61}, {1, 100}}},
        {"an open end beyond an earlier open end",
         {{1, kNoEnd}, {5, kNoEnd}},
         {{0, 1}, {0, 11}, {0, 61}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<std::size_t, int>> got;
        for (const LevelSample& sample : SampleLevels(Table(c.ranges))) {
            got.emplace_back(sample.entry, sample.level);
        }
        // Comparing whole lists catches missing, extra and reordered samples alike.
        EXPECT_EQ(got, c.samples);
    }
}

}  // namespace
}  // namespace brimtol
