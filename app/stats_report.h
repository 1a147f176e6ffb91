#pragma once

#include <nlohmann/json.hpp>

#include "app/frame_stats.h"

namespace brimtol {

// Prints the run's one line of JSON on stdout: the summary, or with `stats` the
// frame figures first (frameMs, fps, drawCalls, allocsPerFrame) and the summary's
// keys after them.
void PrintReport(const nlohmann::ordered_json& summary, const FrameStats* stats);

}  // namespace brimtol
