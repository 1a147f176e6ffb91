#include "tools/scripted_player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace brimtol {
namespace {

constexpr double kDt = 1.0 / 60.0;
constexpr int kFrames = 6000;

std::vector<bool> Pattern(ScriptedPlayer::Style style, std::uint64_t seed) {
    ScriptedPlayer player(style, seed);
    std::vector<bool> holds;
    for (int frame = 0; frame < kFrames; ++frame) {
        holds.push_back(player.WantsHold(kDt));
    }
    return holds;
}

TEST(ScriptedPlayerTest, TheSameSeedGivesTheSameHoldsAndAnotherSeedOthers) {
    for (const auto style : {ScriptedPlayer::Style::Careful, ScriptedPlayer::Style::Eager}) {
        EXPECT_EQ(Pattern(style, 42), Pattern(style, 42));
        EXPECT_NE(Pattern(style, 42), Pattern(style, 43));
    }
    EXPECT_NE(Pattern(ScriptedPlayer::Style::Careful, 42),
              Pattern(ScriptedPlayer::Style::Eager, 42));
}

// Holds and pauses last as long as the style says, to within a frame, starting with a pause; the
// careful player holds for a smaller part of the time than the eager one.
TEST(ScriptedPlayerTest, HoldsAndPausesKeepToTheirStyle) {
    double heldShare[2] = {};
    for (const auto style : {ScriptedPlayer::Style::Careful, ScriptedPlayer::Style::Eager}) {
        SCOPED_TRACE(style == ScriptedPlayer::Style::Careful ? "careful" : "eager");
        const std::vector<bool> holds = Pattern(style, 7);
        EXPECT_FALSE(holds.front());
        int held = 0;
        std::size_t start = 0;
        for (std::size_t i = 1; i <= holds.size(); ++i) {
            if (i < holds.size() && holds[i] == holds[start]) {
                continue;
            }
            const double seconds = static_cast<double>(i - start) * kDt;
            const auto range =
                holds[start] ? ScriptedPlayer::HoldRange(style) : ScriptedPlayer::PauseRange(style);
            // The last phase, cut off by the end, may be shorter.
            if (i < holds.size()) {
                EXPECT_GE(seconds, range.low - kDt) << "at frame " << start;
            }
            EXPECT_LE(seconds, range.high + kDt) << "at frame " << start;
            held += holds[start] ? static_cast<int>(i - start) : 0;
            start = i;
        }
        heldShare[style == ScriptedPlayer::Style::Eager] = static_cast<double>(held) / kFrames;
    }
    EXPECT_LT(heldShare[0], 0.4);
    EXPECT_GT(heldShare[1], 0.6);
}

}  // namespace
}  // namespace brimtol
