#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <vector>

#include "content/level_table.h"
#include "engine/diagnostics/heap_allocation_count.h"
#include "tests/gameplay/game_world.h"
#include "tools/scripted_player.h"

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

// From the frame after the level's first (which builds the tower) to the frame that ends it,
// nothing allocates: the effects were made at load, routines take their frames from a block
// taken before, and whatever a frame fills was sized before it. On the largest tower, by the
// bot (immortal drives, fading rings), a careful player (many bounces: decals, dust) and an
// eager one (deaths).
TEST(BotLevelTest, ALevelAllocatesNothingAfterItsFirstFrame) {
    const std::vector<LevelConfig> table = LevelTable::LoadEmbedded();
    const struct {
        const char* player;
        std::uint64_t seed;
    } cases[] = {{"bot", 1}, {"bot", 2}, {"careful", 3}, {"eager", 4}, {"eager", 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.player) + ", seed " + std::to_string(c.seed));
        GameWorld world({.levels = table, .testingLevel = table.back().MinLevel(), .seed = c.seed});
        world.Start();
        const BotPlayer bot;
        ScriptedPlayer scripted(c.player == std::string("careful") ? ScriptedPlayer::Style::Careful
                                                                   : ScriptedPlayer::Style::Eager,
                                c.seed);
        const bool byBot = c.player == std::string("bot");
        const std::size_t before = engine::HeapAllocationCount();
        int frames = 0;
        for (; frames < kFrameCap && !world.Ended(); ++frames) {
            const bool living = world.ball().PlayerState() == PlayerState::Player_Living;
            world.Hold(byBot ? bot.WantsHold(world.dt())
                             : living && scripted.WantsHold(world.dt()));
            world.Step();
        }
        const std::size_t allocations = engine::HeapAllocationCount() - before;
        ASSERT_TRUE(world.Ended()) << "the level did not end";
        EXPECT_EQ(allocations, 0u) << "over " << frames << " frames, ending "
                                   << IngameStateName(world.manager().IngameState());
    }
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
