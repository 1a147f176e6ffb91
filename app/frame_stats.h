#pragma once

#include <cstddef>
#include <vector>

#include <nlohmann/json.hpp>

namespace brimtol {

// Frame measurements for --stats: each frame's own work in milliseconds, its draw
// calls, triangles drawn and heap allocations. Frames that begin in the first second of game time
// are left out, so start-up (scene building, first uploads) does not count; how long the start
// took is a figure of its own, the time from the program's start to its first frame.
class FrameStats {
  public:
    static constexpr double kWarmUpSeconds = 1.0;

    // Room for `expectedFrames` samples; later frames still count in the means.
    explicit FrameStats(std::size_t expectedFrames);

    void Add(double gameTimeAtStart, double workSeconds, int drawCalls, std::size_t triangles,
             std::size_t allocations);
    // Milliseconds from the program's start until its first frame was shown (presented, or run
    // when nothing shows it).
    void SetFirstFrameMs(double ms) { firstFrameMs_ = ms; }
    // {"frameMs":{"mean","p50","p99","max"},"fps","drawCalls","allocsPerFrame","triangles",
    // "measuredFrames","firstFrameMs"};
    // zeros when no frame counted.
    nlohmann::ordered_json ToJson() const;

  private:
    std::vector<double> workMs_;
    std::size_t frames_ = 0;
    double workSum_ = 0.0;
    double workMax_ = 0.0;
    double drawCallSum_ = 0.0;
    double triangleSum_ = 0.0;
    double allocationSum_ = 0.0;
    double firstFrameMs_ = 0.0;
};

}  // namespace brimtol
