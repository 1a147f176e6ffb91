#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/level_figures.h"

namespace brimtol {

// What a report was made from, for the page's heading.
struct ReportHeading {
    // "the built-in table" or the file given.
    std::string levels;
    int seeds = 0;
    std::uint64_t seed = 0;
    std::string version;
};

// The level report as one HTML page that works offline: the table and SVG line charts of
// difficulty against level, with no script and nothing loaded from elsewhere.
std::string LevelReportPage(const ReportHeading& heading, const std::vector<LevelFigures>& levels);

}  // namespace brimtol
