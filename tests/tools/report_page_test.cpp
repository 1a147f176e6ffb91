/*
 * Renders the same two made-up levels as an HTML page and as a terminal table, then checks the
 * text by counting and finding pieces of it. TwoLevels supplies a closed range, an open-ended one
 * and a player without wins, so both forms have to cope with ranges and missing values. The page
 * must also escape the file name it is given.
 */
#include "tools/report_page.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "tools/report_table.h"

namespace brimtol {
namespace {

int Count(const std::string& text, const std::string& piece) {
    int count = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos;
         at = text.find(piece, at + 1)) {
        ++count;
    }
    return count;
}

std::vector<LevelFigures> TwoLevels() {
    LevelFigures first;
    first.sample = {0, 1};
    first.minLevel = 1;
    first.maxLevel = 3;
    // Win percentage, mean seconds and 90th percentile for each player; the third won nothing and
    // so has no times.
    first.players = {{{100.0, 2.25, 3.0}, {50.0, 9.0, 9.0}, {0.0, std::nan(""), std::nan("")}}};
    first.rings = 14.5;
    LevelFigures second = first;
    second.sample = {1, 3};
    second.minLevel = 3;
    // The largest int marks an open end, which the page shows as 3+.
    second.maxLevel = std::numeric_limits<int>::max();
    return {first, second};
}

TEST(ReportPageTest, OnePageWithTheTableAndFiveChartsAndNothingFromElsewhere) {
    const std::string html =
        LevelReportPage({"levels/<b>&\"odd\".json", 20, 1, "0.1.0"}, TwoLevels());
    EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_EQ(Count(html, "<svg"), 5);
    // A header row of groups and one of players, then a row per level.
    EXPECT_EQ(Count(html, "<tr>"), 4);
    // The upper end 3 is exclusive, so the range reads 1-2. The sampled level and each player's
    // win percentage follow.
    EXPECT_NE(html.find("<td>1-2</td><td>1</td><td>100</td><td>50</td><td>0</td>"),
              std::string::npos);
    EXPECT_NE(html.find("<td>3+</td>"), std::string::npos);
    // 2.25 lies exactly halfway between two one-decimal figures and is expected as 2.2, the even
    // one.
    EXPECT_NE(html.find("<td>2.2 / 3.0</td>"), std::string::npos);
    EXPECT_NE(html.find("<td>- / -</td>"), std::string::npos);
    EXPECT_NE(html.find("levels/&lt;b&gt;&amp;&quot;odd&quot;.json"), std::string::npos);
    EXPECT_EQ(html.find("<b>&"), std::string::npos);
    // Ways for a page to run a script or load something; the report has to work as a single file.
    for (const char* fetched : {"<script", "src=", "href=", "@import", "url("}) {
        EXPECT_EQ(html.find(fetched), std::string::npos) << fetched;
    }
}

TEST(ReportPageTest, TerminalTableHasALinePerLevel) {
    const std::string table = LevelReportTable(TwoLevels());
    // Two level rows leave three line ends for the rest of the table.
    EXPECT_EQ(Count(table, "\n"), 5);
    EXPECT_NE(table.find(
                  "1-2           1    100       50      0    2.2/3.0    9.0/9.0        -/-   14.5"),
              std::string::npos)
        << table;
}

}  // namespace
}  // namespace brimtol
