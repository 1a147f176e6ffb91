#pragma once

#include <cstddef>
#include <vector>

#include "records/level_config.h"

namespace brimtol {

// A level the report plays, and the entry of the table that serves it.
struct LevelSample {
    std::size_t entry = 0;
    int level = 1;
};

// The levels that show a table's difficulty against level: per entry the first level (from 1
// on) that the entry really serves, since where ranges overlap an earlier entry wins; for an
// entry serving more than 60 levels also 10 and 60 levels further, so a long plateau shows.
// Every level of an entry plays alike, so more of them would show nothing new. An entry that
// serves no level is left out. In table order.
std::vector<LevelSample> SampleLevels(const std::vector<LevelConfig>& table);

}  // namespace brimtol
