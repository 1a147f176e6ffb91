#include "tools/level_samples.h"

#include <algorithm>
#include <optional>

namespace brimtol {

namespace {

// The entry the game builds `level` from: the first whose range holds it.
std::optional<std::size_t> EntryServing(const std::vector<LevelConfig>& table, long long level) {
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].MinLevel() <= level && level < table[i].MaxLevel()) {
            return i;
        }
    }
    return std::nullopt;
}

// The first level from `from` on that entry `entry` serves, if any.
std::optional<int> FirstServed(const std::vector<LevelConfig>& table, std::size_t entry,
                               long long from) {
    long long level = std::max<long long>(from, 1);
    while (level < table[entry].MaxLevel()) {
        const std::optional<std::size_t> serving = EntryServing(table, level);
        if (serving == entry) {
            return static_cast<int>(level);
        }
        // An earlier entry holds this level: go on past its range.
        level = table[*serving].MaxLevel();
    }
    return std::nullopt;
}

}  // namespace

std::vector<LevelSample> SampleLevels(const std::vector<LevelConfig>& table) {
    constexpr int kPlateauSteps[] = {10, 60};
    std::vector<LevelSample> samples;
    for (std::size_t entry = 0; entry < table.size(); ++entry) {
        const std::optional<int> first = FirstServed(table, entry, table[entry].MinLevel());
        if (!first) {
            continue;
        }
        samples.push_back({entry, *first});
        if (static_cast<long long>(table[entry].MaxLevel()) - *first <= 60) {
            continue;
        }
        for (const int step : kPlateauSteps) {
            const long long level = static_cast<long long>(*first) + step;
            if (EntryServing(table, level) == entry) {
                samples.push_back({entry, static_cast<int>(level)});
            }
        }
    }
    return samples;
}

}  // namespace brimtol
