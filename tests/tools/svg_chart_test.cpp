/*
 * Builds small charts and inspects the SVG text they return. A chart gets its title, axis names
 * and series before Svg() produces the markup. Polylines extracts the coordinate lists, so that
 * gaps and exact positions can be checked, while Count and plain searches cover dots, labels and
 * escaping.
 */
#include "tools/svg_chart.h"

#include <gtest/gtest.h>

#include <limits>
#include <regex>
#include <string>
#include <vector>

namespace brimtol {
namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// The point lists of the chart's polylines, in order.
std::vector<std::string> Polylines(const std::string& svg) {
    std::vector<std::string> lines;
    // Other attributes may come before points, and the captured group is the text between its
    // quotes. The regex needs a name because sregex_iterator keeps a pointer to it.
    const std::regex polyline("<polyline[^>]* points=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), polyline);
         it != std::sregex_iterator(); ++it) {
        lines.push_back((*it)[1]);
    }
    return lines;
}

int Count(const std::string& text, const std::string& piece) {
    int count = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos;
         at = text.find(piece, at + 1)) {
        ++count;
    }
    return count;
}

TEST(SvgChartTest, EachSeriesIsAPolylineThroughItsPointsWithAxesAndLegend) {
    SvgChart chart("Runs won", "level", "won %");
    // With the top fixed at 100, the heights checked below do not depend on the data.
    chart.SetYTop(100.0);
    chart.SetXStepAtLeast(1.0);
    chart.Add({"bot", "#2f6fdb", {{1, 100}, {3, 95}, {6, 90}, {40, 85}}});
    chart.Add({"eager", "#e8590c", {{1, 60}, {3, kNone}, {6, 20}, {40, 0}}});
    const std::string svg = chart.Svg();

    const std::vector<std::string> lines = Polylines(svg);
    // Two series give three lines: the first is whole, and the second is split at level 3 into one
    // point and two.
    ASSERT_EQ(lines.size(), 3u);
    // Points are written as x,y, so the number of commas is the number of points.
    EXPECT_EQ(Count(lines[0], ","), 4);
    // A level with no value breaks the line instead of bridging it.
    EXPECT_EQ(Count(lines[1], ","), 1);
    EXPECT_EQ(Count(lines[2], ","), 2);
    // Four dots and three; the missing value gets none. The lone point before the gap depends on
    // its dot, as a polyline of one point has no length.
    EXPECT_EQ(Count(svg, "<circle"), 7);

    for (const char* text : {">Runs won</text>", ">level</text>", ">won %</text>", ">bot</text>",
                             ">eager</text>", ">100</text>", ">0</text>", ">40</text>"}) {
        EXPECT_NE(svg.find(text), std::string::npos) << text;
    }
    // Levels 0 to 40 across the plot's 520 units from x 64; 100 won at its top, 0 at its bottom.
    EXPECT_EQ(lines[0].substr(0, lines[0].find(' ')), "77.0,56.0");
    // Level 40 lies at 64 + 520 = 584, as level 1 above lies at 64 + 520 / 40 = 77. SVG's y grows
    // downwards, so 0 won has the larger y.
    EXPECT_EQ(lines[2].substr(lines[2].rfind(' ') + 1), "584.0,268.0");
}

TEST(SvgChartTest, TextIsEscaped) {
    SvgChart chart("Fast & <loud>", "level \"n\"", "it's");
    // The colour ends up inside an attribute, where a raw quote would close it early, so it needs
    // escaping just as the visible text does.
    chart.Add({"a<b", "#000000\"/><script>", {{1, 1}, {2, 2}}});
    const std::string svg = chart.Svg();
    for (const char* raw : {"& <", "<loud>", "\"n\"", "it's", "a<b", "<script>"}) {
        EXPECT_EQ(svg.find(raw), std::string::npos) << raw;
    }
    EXPECT_NE(svg.find("Fast &amp; &lt;loud&gt;"), std::string::npos);
    EXPECT_NE(svg.find("a&lt;b"), std::string::npos);
    EXPECT_NE(svg.find("level &quot;n&quot;"), std::string::npos);
}

}  // namespace
}  // namespace brimtol
