/*
 * Turns the text that headless runs print into numbers, and condenses the runs of one level into a
 * single set of figures. RunResult::FromOutput reads one run and leaves replayBytes at zero for
 * the caller to fill in. LevelFigures::Of then takes the runs grouped by player: wins and times
 * stay per player, while the other measurements are pooled over all of them.
 */
#include "tools/level_figures.h"

#include <nlohmann/json.hpp>

#include <limits>

#include "tools/run_statistics.h"

namespace brimtol {

std::optional<RunResult> RunResult::FromOutput(std::string_view output) {
    std::size_t end = output.size();
    while (end > 0) {
        const std::size_t newline = output.rfind('\n', end - 1);
        const std::size_t start = newline == std::string_view::npos ? 0 : newline + 1;
        // With exceptions off, text that is not JSON parses to a discarded value, which is no
        // object, so log lines and the empty piece after a final newline are passed over.
        const auto summary =
            nlohmann::json::parse(output.substr(start, end - start), nullptr, false);
        end = newline == std::string_view::npos ? 0 : newline;
        if (!summary.is_object()) {
            continue;
        }
        try {
            RunResult run;
            run.completed = summary.at("result").get<std::string>() == "completed";
            run.seconds = summary.at("seconds").get<double>();
            run.rings = summary.at("totalRings").get<int>();
            run.deadlyShare = summary.at("deadlyShare").get<double>();
            run.turnSpeed = summary.at("turnSpeed").get<double>();
            return run;
        } catch (const nlohmann::json::exception&) {
            // A missing key or a value of the wrong type ends the search; no earlier line is tried
            // in its place.
            return std::nullopt;
        }
    }
    return std::nullopt;
}

LevelFigures LevelFigures::Of(
    const LevelSample& sample, const LevelConfig& entry,
    const std::array<std::vector<RunResult>, kReportPlayers.size()>& runs) {
    LevelFigures figures;
    figures.sample = sample;
    figures.minLevel = entry.MinLevel();
    figures.maxLevel = entry.MaxLevel();
    figures.runsPerPlayer = static_cast<int>(runs[0].size());
    figures.rangeTurnSpeed =
        (entry.MinCenterPillarRotatingSpeed() + entry.MaxCenterPillarRotatingSpeed()) / 2.0;
    std::vector<double> rings;
    std::vector<double> deadly;
    std::vector<double> replayBytes;
    double turned = 0.0;
    double played = 0.0;
    for (std::size_t p = 0; p < runs.size(); ++p) {
        std::vector<double> wonSeconds;
        for (const RunResult& run : runs[p]) {
            // A lost run gives no time here but still counts in the win percentage and in the
            // pooled figures.
            if (run.completed) {
                wonSeconds.push_back(run.seconds);
            }
            rings.push_back(run.rings);
            replayBytes.push_back(run.replayBytes);
            deadly.push_back(100.0 * run.deadlyShare);
            // Weighted by play time: 10 degrees per second for 30 s and 20 for 10 s give 500 / 40
            // = 12.5, not 15.
            turned += run.turnSpeed * run.seconds;
            played += run.seconds;
        }
        figures.players[p] = {
            Percent(static_cast<int>(wonSeconds.size()), static_cast<int>(runs[p].size())),
            Mean(wonSeconds), Percentile90(wonSeconds)};
    }
    figures.rings = Mean(rings);
    figures.medianReplayBytes = Median(replayBytes);
    figures.largestReplayBytes = Largest(replayBytes);
    figures.deadlyPercent = Mean(deadly);
    figures.measuredTurnSpeed =
        played > 0.0 ? turned / played : std::numeric_limits<double>::quiet_NaN();
    return figures;
}

}  // namespace brimtol
