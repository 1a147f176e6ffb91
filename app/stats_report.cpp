/*
 * Merges frame figures and summary into one JSON object, printed as a single line.
 */
#include "app/stats_report.h"

#include <cstdio>

namespace brimtol {

void PrintReport(const nlohmann::ordered_json& summary, const FrameStats* stats) {
    nlohmann::ordered_json line = stats != nullptr ? stats->ToJson() : nlohmann::ordered_json();
    for (const auto& [key, value] : summary.items()) {
        // A key in both keeps the frame figure's value.
        if (!line.contains(key)) {
            line[key] = value;
        }
    }
    std::printf("%s\n", line.dump().c_str());
    std::fflush(stdout);
}

}  // namespace brimtol
