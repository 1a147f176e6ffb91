#pragma once

#include <string>
#include <vector>

#include "tools/level_figures.h"

namespace brimtol {

// The level report as a plain-text table for the terminal, one line per sampled level.
std::string LevelReportTable(const std::vector<LevelFigures>& levels);

// "1-2" for an entry serving levels 1 and 2, "40+" for one without an end.
std::string EntryLevels(const LevelFigures& level);
// "71/120": the median and the largest replay of the level's runs, in bytes.
std::string ReplayBytes(const LevelFigures& level);

}  // namespace brimtol
