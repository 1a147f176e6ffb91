/*
 * Checks the averages, percentages and number formatting behind the run figures, above all for
 * empty input. No values or no runs give NaN, which Figure prints as a dash, so a missing figure
 * cannot pass for a zero.
 */
#include "tools/run_statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace brimtol {
namespace {

TEST(RunStatisticsTest, MeanAndNinetiethPercentileOfSecondsWon) {
    // In the last case 90% of 20 is 18, and the eighteenth smallest value is still 2.0, while the
    // two slow runs lift the mean to 86 / 20 = 4.3.
    const struct {
        std::vector<double> values;
        double mean;
        double p90;
    } cases[] = {
        {{4.0}, 4.0, 4.0},
        {{3.0, 1.0, 2.0}, 2.0, 3.0},
        // Ten values: the ninth smallest, whatever the order.
        {{10, 1, 9, 2, 8, 3, 7, 4, 6, 5}, 5.5, 9.0},
        // Eleven: 90% of 11 is 9.9, so the tenth.
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 110}, 15.0, 10.0},
        {{2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 20, 30}, 4.3, 2.0},
    };
    for (const auto& c : cases) {
        // Each case has a different number of values, so the size is enough to identify it.
        SCOPED_TRACE(c.values.size());
        EXPECT_DOUBLE_EQ(Mean(c.values), c.mean);
        EXPECT_DOUBLE_EQ(Percentile90(c.values), c.p90);
    }
    EXPECT_TRUE(std::isnan(Mean({})));
    EXPECT_TRUE(std::isnan(Percentile90({})));
}

TEST(RunStatisticsTest, WinRatesInPerCentAndDashesForNothing) {
    EXPECT_DOUBLE_EQ(Percent(20, 20), 100.0);
    EXPECT_DOUBLE_EQ(Percent(3, 20), 15.0);
    EXPECT_DOUBLE_EQ(Percent(0, 2), 0.0);
    EXPECT_TRUE(std::isnan(Percent(0, 0)));
    EXPECT_EQ(Figure(Percent(1, 3), 1), "33.3");
    EXPECT_EQ(Figure(Mean({}), 1), "-");
}

}  // namespace
}  // namespace brimtol
