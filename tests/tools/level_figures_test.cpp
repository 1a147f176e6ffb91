/*
 * Pins how a run's printed summary becomes a RunResult, and how the results of several runs are
 * folded into the figures of one level. FromOutput has to find the summary among other output and
 * gives no value when there is none or it lacks figures. LevelFigures::Of takes one list of runs
 * per player: times come from won runs only, while rings, deadly share and measured turn speed
 * draw on all runs.
 */
#include "tools/level_figures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace brimtol {
namespace {

TEST(LevelFiguresTest, RunResultIsTheLastSummaryLineOfTheOutput) {
    // The two raw strings join without a line break, so the summary is a single line.
    const std::string summary =
        R"({"level":3,"result":"completed","frames":120,"ringsBroken":17,"totalRings":17,)"
        R"("savedLevel":1,"seed":9,"seconds":2.5,"deadlyShare":0.125,"turnSpeed":31.5})";
    const auto run = RunResult::FromOutput("brimtol: a line on stderr\n" + summary + "\n\n");
    ASSERT_TRUE(run.has_value());
    EXPECT_TRUE(run->completed);
    EXPECT_EQ(run->seconds, 2.5);
    EXPECT_EQ(run->rings, 17);
    EXPECT_EQ(run->deadlyShare, 0.125);
    EXPECT_EQ(run->turnSpeed, 31.5);

    EXPECT_FALSE(RunResult::FromOutput("").has_value());
    EXPECT_FALSE(RunResult::FromOutput("brimtol: no such level\n").has_value());
    // A summary from before these figures were kept.
    EXPECT_FALSE(
        RunResult::FromOutput(R"({"level":3,"result":"failed","totalRings":17})").has_value());
}

TEST(LevelFiguresTest, SecondsCountOnlyTheRunsWonAndTurnSpeedIsWeightedByTime) {
    const LevelConfig entry(LevelConfig::Desc{.minLevel = 3,
                                              .maxLevel = 6,
                                              .minCenterPillarRotatingSpeed = 20.0f,
                                              .maxCenterPillarRotatingSpeed = 40.0f});
    // One list per player; each run gives completed, seconds, rings, deadly share and turn speed.
    const std::array<std::vector<RunResult>, kReportPlayers.size()> runs = {{
        {{true, 2.0, 10, 0.1, 30.0}, {true, 4.0, 12, 0.2, 30.0}},
        {{false, 1.0, 10, 0.1, 10.0}, {true, 6.0, 12, 0.2, 25.0}},
        {{false, 1.0, 11, 0.1, 40.0}, {false, 2.0, 11, 0.2, 40.0}},
    }};
    const LevelFigures figures = LevelFigures::Of({1, 3}, entry, runs);
    EXPECT_EQ(figures.runsPerPlayer, 2);
    EXPECT_DOUBLE_EQ(figures.players[0].winPercent, 100.0);
    EXPECT_DOUBLE_EQ(figures.players[0].meanSeconds, 3.0);
    // 90% of two runs is 1.8, rounded up to the second smallest time, 4.0.
    EXPECT_DOUBLE_EQ(figures.players[0].p90Seconds, 4.0);
    EXPECT_DOUBLE_EQ(figures.players[1].winPercent, 50.0);
    // The lost run's 1.0 s is left out; counting it would give 3.5.
    EXPECT_DOUBLE_EQ(figures.players[1].meanSeconds, 6.0);
    EXPECT_DOUBLE_EQ(figures.players[2].winPercent, 0.0);
    // A player without a win has no mean time. NaN keeps that apart from a time of zero.
    EXPECT_TRUE(std::isnan(figures.players[2].meanSeconds));
    // Rings are averaged over all six runs, lost ones too: 66 / 6. The deadly shares add up to
    // 0.9, which over six runs is 15%.
    EXPECT_DOUBLE_EQ(figures.rings, 11.0);
    EXPECT_DOUBLE_EQ(figures.deadlyPercent, 15.0);
    // The middle of the entry's range of 20 to 40, whatever the runs measured.
    EXPECT_DOUBLE_EQ(figures.rangeTurnSpeed, 30.0);
    // (60 + 120 + 10 + 150 + 40 + 80) degrees in 16 s.
    EXPECT_DOUBLE_EQ(figures.measuredTurnSpeed, 460.0 / 16.0);
}

}  // namespace
}  // namespace brimtol
