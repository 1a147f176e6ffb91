/*
 * Lays the level figures out as fixed-width text: two header lines, a row per level and a closing
 * legend. Headers and data go through the same row builder with one shared list of widths, so
 * adding or moving a column means changing all three cell lists and the widths together. Figures
 * without runs arrive as NaN and come out as dashes.
 */
#include "tools/report_table.h"

#include <cstdio>
#include <limits>

#include "tools/run_statistics.h"

namespace brimtol {

namespace {

// Needs a width for each cell. A figure gets one space more than its padding, so neighbours stay
// apart: "71/120" in a width of 8 gets three spaces. A cell wider than its column is kept whole
// and pushes the rest of its line right.
std::string Row(const std::vector<std::string>& cells, const std::vector<int>& widths) {
    std::string row;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const std::size_t width = static_cast<std::size_t>(widths[i]);
        const std::size_t pad = cells[i].size() < width ? width - cells[i].size() : 0;
        // The first column reads left to right, the figures line up on the right.
        row += i == 0 ? cells[i] + std::string(pad, ' ') : std::string(pad + 1, ' ') + cells[i];
    }
    return row + "\n";
}

std::string Seconds(const LevelFigures::PerPlayer& player) {
    return Figure(player.meanSeconds, 1) + "/" + Figure(player.p90Seconds, 1);
}

}  // namespace

std::string ReplayBytes(const LevelFigures& level) {
    return Figure(level.medianReplayBytes, 0) + "/" + Figure(level.largestReplayBytes, 0);
}

std::string EntryLevels(const LevelFigures& level) {
    // maxLevel is exclusive, hence the minus one below: 1 and 3 give "1-2". The largest int marks
    // an entry without an end.
    if (level.maxLevel == std::numeric_limits<int>::max()) {
        return std::to_string(level.minLevel) + "+";
    }
    return std::to_string(level.minLevel) + "-" + std::to_string(level.maxLevel - 1);
}

std::string LevelReportTable(const std::vector<LevelFigures>& levels) {
    const std::vector<int> widths = {8, 6, 6, 8, 6, 10, 10, 10, 6, 7, 6, 9, 8};
    std::string table = Row({"", "", "won %", "won %", "won %", "seconds", "seconds", "seconds", "",
                             "deadly", "turn", "turn", "replay"},
                            widths);
    table += Row({"entry", "level", "bot", "careful", "eager", "bot", "careful", "eager", "rings",
                  "share%", "range", "measured", "bytes"},
                 widths);
    for (const LevelFigures& level : levels) {
        // The order is fixed by the header: 0 is the bot, 1 careful, 2 eager.
        const auto& p = level.players;
        table +=
            Row({EntryLevels(level), std::to_string(level.sample.level), Figure(p[0].winPercent, 0),
                 Figure(p[1].winPercent, 0), Figure(p[2].winPercent, 0), Seconds(p[0]),
                 Seconds(p[1]), Seconds(p[2]), Figure(level.rings, 1),
                 Figure(level.deadlyPercent, 1), Figure(level.rangeTurnSpeed, 0),
                 Figure(level.measuredTurnSpeed, 1), ReplayBytes(level)},
                widths);
    }
    return table +
           "seconds: mean/p90 of the runs won; turn: degrees per second, the middle of the "
           "entry's range and as measured in play; replay bytes: median/largest of the runs' "
           "replays (binary form; the text form is 4/3 of it)\n";
}

}  // namespace brimtol
