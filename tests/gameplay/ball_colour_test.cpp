#include <gtest/gtest.h>

#include <vector>

#include "content/level_table.h"
#include "content/scenes/ingame_scene.h"
#include "tests/gameplay/colour_contrast.h"

// The ball of every shipped level entry must stand out from what it bounces in front of and
// lands on.

namespace brimtol {
namespace {

using test::ClearlyApart;
using test::ContrastRatio;

testing::Message Named(engine::Color c) {
    return testing::Message() << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

TEST(BallColourTest, EveryEntrysBallStandsOutFromThePillarItsRingsAndTheDeadlyColour) {
    const std::vector<LevelConfig> table = LevelTable::LoadEmbedded();
    ASSERT_FALSE(table.empty());
    for (std::size_t index = 0; index < table.size(); ++index) {
        const LevelConfig& entry = table[index];
        const engine::Color ball = entry.PlayerColor();
        SCOPED_TRACE(testing::Message() << "entry " << index << " (levels from " << entry.MinLevel()
                                        << "), ball " << Named(ball));
        // What is behind the ball while it bounces.
        EXPECT_GE(ContrastRatio(ball, IngameLayout::kPillarColor), 3.0f) << "against the pillar";
        EXPECT_TRUE(ClearlyApart(ball, entry.DeadlyPartColor()))
            << "deadly " << Named(entry.DeadlyPartColor());
        for (const StackConfig& group : entry.ListStackConfig()) {
            EXPECT_TRUE(ClearlyApart(ball, group.StackColor()))
                << "ring " << Named(group.StackColor());
        }
    }
}

}  // namespace
}  // namespace brimtol
