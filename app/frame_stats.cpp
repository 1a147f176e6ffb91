/*
 * Collects per-frame costs through Add and turns them into means, percentiles and a maximum in
 * ToJson. Sums cover each frame past the warm-up, while single samples are kept only as far as the
 * reserved room goes. The percentiles may therefore rest on fewer frames than the means.
 */
#include "app/frame_stats.h"

#include <algorithm>
#include <cmath>

namespace brimtol {

namespace {

// The value below which `share` of the sorted samples lie (nearest rank).
double Percentile(const std::vector<double>& sorted, double share) {
    if (sorted.empty()) {
        return 0.0;
    }
    // With 5 samples the median has rank ceil(2.5) = 3, which is index 2. The clamp keeps a share
    // of 0 from reaching index -1.
    const auto rank =
        static_cast<std::size_t>(std::ceil(share * static_cast<double>(sorted.size())));
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

double Rounded(double value) {
    return std::round(value * 1000.0) / 1000.0;
}

}  // namespace

FrameStats::FrameStats(std::size_t expectedFrames) {
    workMs_.reserve(expectedFrames);
}

void FrameStats::Add(double gameTimeAtStart, double workSeconds, int drawCalls,
                     std::size_t triangles, std::size_t allocations) {
    if (gameTimeAtStart < kWarmUpSeconds) {
        return;
    }
    const double ms = workSeconds * 1000.0;
    // Past the reserved room a sample would allocate inside the measured frames.
    if (workMs_.size() < workMs_.capacity()) {
        workMs_.push_back(ms);
    }
    ++frames_;
    workSum_ += ms;
    workMax_ = std::max(workMax_, ms);
    drawCallSum_ += drawCalls;
    triangleSum_ += static_cast<double>(triangles);
    allocationSum_ += static_cast<double>(allocations);
}

nlohmann::ordered_json FrameStats::ToJson() const {
    // Sorts a copy, so ToJson stays const and can be called between frames.
    std::vector<double> sorted = workMs_;
    std::sort(sorted.begin(), sorted.end());
    // Dividing by 1 when no frame counted gives zeros instead of NaN.
    const double count = frames_ > 0 ? static_cast<double>(frames_) : 1.0;
    const double mean = workSum_ / count;
    nlohmann::ordered_json json;
    json["frameMs"] = {{"mean", Rounded(mean)},
                       {"p50", Rounded(Percentile(sorted, 0.5))},
                       {"p99", Rounded(Percentile(sorted, 0.99))},
                       {"max", Rounded(workMax_)}};
    // Derived from the work time alone, not from the pace of the display: a mean of 4 ms gives
    // 250.
    json["fps"] = mean > 0.0 ? Rounded(1000.0 / mean) : 0.0;
    json["drawCalls"] = Rounded(drawCallSum_ / count);
    json["allocsPerFrame"] = Rounded(allocationSum_ / count);
    json["triangles"] = std::round(triangleSum_ / count);
    json["measuredFrames"] = frames_;
    json["firstFrameMs"] = Rounded(firstFrameMs_);
    return json;
}

}  // namespace brimtol
