#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/level_config.h"
#include "tools/level_samples.h"

namespace brimtol {

// The players of the report, in the order of its columns and lines.
inline constexpr std::array<const char*, 3> kReportPlayers = {"bot", "careful", "eager"};

// One headless run as the report reads it from the run's JSON summary.
struct RunResult {
    bool completed = false;
    double seconds = 0.0;
    int rings = 0;
    double deadlyShare = 0.0;
    double turnSpeed = 0.0;
    // The binary form of the run's replay, in bytes.
    int replayBytes = 0;

    // The summary in `output`: its last line that is a JSON object; nothing when there is none
    // or it lacks one of the keys read here.
    static std::optional<RunResult> FromOutput(std::string_view output);
};

// The figures of one sampled level; NaN where there is nothing to measure (no run won).
struct LevelFigures {
    struct PerPlayer {
        double winPercent = 0.0;
        // Of the runs won.
        double meanSeconds = 0.0;
        double p90Seconds = 0.0;
    };

    LevelSample sample;
    int minLevel = 0;
    int maxLevel = 0;
    int runsPerPlayer = 0;
    std::array<PerPlayer, kReportPlayers.size()> players{};
    // Means over every run of the level, whoever played.
    double rings = 0.0;
    double deadlyPercent = 0.0;
    // The middle of the entry's turning-speed range, and the speed measured over all the
    // level's play time (degrees per second).
    double rangeTurnSpeed = 0.0;
    double measuredTurnSpeed = 0.0;
    // The replays of every run of the level, in bytes of their binary form.
    double medianReplayBytes = 0.0;
    double largestReplayBytes = 0.0;

    // `runs[p]` are the runs of kReportPlayers[p].
    static LevelFigures Of(const LevelSample& sample, const LevelConfig& entry,
                           const std::array<std::vector<RunResult>, kReportPlayers.size()>& runs);
};

}  // namespace brimtol
