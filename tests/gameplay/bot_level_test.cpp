#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <vector>

#include "content/level_table.h"
#include "tests/gameplay/game_world.h"

// The shipped levels, played end to end by the built-in bot.

namespace brimtol {
namespace {

using test::GameWorld;

constexpr int kFrameCap = 36000;

TEST(BotLevelTest, CompletesTheFirstLevelFromAFreshInstallAndSavesTheNext) {
    GameWorld world({.levels = LevelTable::LoadEmbedded(), .seed = 7});
    ASSERT_FALSE(world.HasSavedLevel());
    world.Load();
    EXPECT_EQ(world.PlayWithBot(kFrameCap), IngameState::Ingame_CompletedLevel);
    EXPECT_EQ(world.manager().CurrentLevel(), 1);
    EXPECT_EQ(world.manager().CurrentBrokenStack(), world.manager().TotalStack());
    EXPECT_EQ(world.SavedLevel(), 2);
}

TEST(BotLevelTest, EveryShippedEntryIsWonForMostSeeds) {
    const std::vector<LevelConfig> table = LevelTable::LoadEmbedded();
    ASSERT_FALSE(table.empty());
    constexpr std::uint64_t kSeeds = 5;
    constexpr int kWinsNeeded = 3;
    for (std::size_t index = 0; index < table.size(); ++index) {
        const int level = table[index].MinLevel();
        int wins = 0;
        std::ostringstream losses;
        for (std::uint64_t seed = 1; seed <= kSeeds; ++seed) {
            GameWorld world({.levels = table, .testingLevel = level, .seed = seed});
            world.Load();
            const IngameState end = world.PlayWithBot(kFrameCap);
            if (end == IngameState::Ingame_CompletedLevel) {
                ++wins;
                continue;
            }
            losses << "\n  seed " << seed << ": " << IngameStateName(end) << " after "
                   << world.app().runtime().FrameCount() << " frames, "
                   << world.manager().CurrentBrokenStack() << " of " << world.manager().TotalStack()
                   << " rings broken";
        }
        EXPECT_GE(wins, kWinsNeeded) << "entry " << index << " (level " << level << ") won " << wins
                                     << " of " << kSeeds << losses.str();
    }
}

}  // namespace
}  // namespace brimtol
