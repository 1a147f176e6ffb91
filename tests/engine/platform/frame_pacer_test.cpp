#include "engine/platform/frame_pacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace engine {
namespace {

constexpr double kPeriod = 1.0 / 60.0;

TEST(FramePacerTest, SwapWaitsForWholeMultiplesOfTheTargetOnly) {
    const struct {
        bool vsync;
        int refreshHz;
        int interval;
    } cases[] = {
        {true, 60, 1}, {true, 120, 2}, {true, 240, 4}, {true, 144, 1},
        {true, 75, 1}, {true, 30, 1},  {true, 0, 1},   {false, 120, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FramePacer(60, {c.vsync, c.refreshHz}).SwapInterval(), c.interval)
            << (c.vsync ? "vsync " : "no vsync ") << c.refreshHz << " Hz";
    }
}

// A machine simulated on a clock of our own: what each frame costs and what its swap waits for.
struct Machine {
    std::string name;
    bool vsync = true;
    // What the monitor reports; 0 when unknown.
    int reportedHz = 0;
    // How often the display really refreshes; 0 when a swap never waits for it (a hidden
    // window, a virtual display, a driver that ignores the interval).
    double refreshHz = 0.0;
    // Simulation and drawing, then the swap's own work before it waits for a refresh.
    double workSeconds = 0.005;
    double swapSeconds = 0.0005;
    // Minimised for a while: no frames run.
    double minimisedAt = -1.0;
    double minimisedFor = 0.0;
};

struct Timeline {
    std::vector<double> starts;
    std::vector<double> dts;
    // The dt of the first frame after the window came back, and that frame's index.
    double dtAfterMinimised = 0.0;
    std::size_t restoredAt = 0;
};

Timeline Simulate(const Machine& machine, double seconds) {
    // A sleep ends a little after it was asked to.
    constexpr double kOversleep = 0.0002;
    FramePacer pacer(60, {machine.vsync, machine.reportedHz});
    const int interval = pacer.SwapInterval();
    Timeline run;
    double now = 0.0137;  // some phase against the refresh
    long lastRefresh = -1000;
    bool restored = false;
    while (now < seconds) {
        if (machine.minimisedAt >= 0.0 && !restored && now >= machine.minimisedAt) {
            now += machine.minimisedFor;
            pacer.Restart();
            restored = true;
            run.dtAfterMinimised = -1.0;
            run.restoredAt = run.dts.size();
        }
        run.starts.push_back(now);
        run.dts.push_back(pacer.BeginFrame(now));
        if (run.dtAfterMinimised < 0.0) {
            run.dtAfterMinimised = run.dts.back();
        }
        now += machine.workSeconds + machine.swapSeconds;
        if (interval > 0 && machine.refreshHz > 0.0) {
            const double refresh = 1.0 / machine.refreshHz;
            const long next = std::max(static_cast<long>(std::ceil(now / refresh - 1e-9)),
                                       lastRefresh + interval);
            lastRefresh = next;
            now = static_cast<double>(next) * refresh;
        }
        const double wait = pacer.EndFrame(now);
        if (wait > 0.0) {
            now += wait + kOversleep;
        }
    }
    return run;
}

TEST(FramePacerTest, HoldsSixtyFramesPerSecondOnEveryDisplay) {
    const Machine machines[] = {
        {.name = "vsync at 60 Hz", .reportedHz = 60, .refreshHz = 60.0},
        {.name = "vsync at 120 Hz", .reportedHz = 120, .refreshHz = 120.0},
        {.name = "vsync at 144 Hz", .reportedHz = 144, .refreshHz = 144.0},
        {.name = "vsync at 60 Hz reported", .reportedHz = 60, .refreshHz = 59.94},
        {.name = "vsync at an unknown 60 Hz", .refreshHz = 60.0},
        {.name = "vsync at an unknown 144 Hz", .refreshHz = 144.0},
        {.name = "vsync that never waits", .reportedHz = 60},
        {.name = "no vsync", .vsync = false, .reportedHz = 120, .refreshHz = 120.0},
        {.name = "slow software swap", .workSeconds = 0.004, .swapSeconds = 0.006},
        {.name = "slow swap on a 60 Hz report", .reportedHz = 60, .swapSeconds = 0.009},
        {.name = "heavy frames at 144 Hz",
         .reportedHz = 144,
         .refreshHz = 144.0,
         .workSeconds = 0.011},
        {.name = "minimised",
         .reportedHz = 120,
         .refreshHz = 120.0,
         .minimisedAt = 3.0,
         .minimisedFor = 2.0},
    };
    for (const Machine& machine : machines) {
        SCOPED_TRACE(machine.name);
        const Timeline run = Simulate(machine, 10.0);
        // Whole seconds away from the start and from the minimised stretch.
        for (int second = 1; second < 10; ++second) {
            if (machine.minimisedAt >= 0.0 && second >= 3 && second < 6) {
                continue;
            }
            const auto frames = std::count_if(run.starts.begin(), run.starts.end(), [&](double t) {
                return t >= second && t < second + 1;
            });
            EXPECT_GE(frames, 59) << "second " << second;
            EXPECT_LE(frames, 61) << "second " << second;
        }
        // The second frame meets the display at whatever phase the first one started.
        double sum = 0.0;
        for (std::size_t i = 1; i < run.dts.size(); ++i) {
            if (i > 1 && i != run.restoredAt + 1) {
                EXPECT_NEAR(run.dts[i], kPeriod, 0.1 * kPeriod) << "frame " << i;
            }
            sum += run.dts[i];
        }
        EXPECT_NEAR(sum / static_cast<double>(run.dts.size() - 1), kPeriod, 0.01 * kPeriod);
        EXPECT_DOUBLE_EQ(run.dts.front(), kPeriod);
        if (machine.minimisedAt >= 0.0) {
            EXPECT_DOUBLE_EQ(run.dtAfterMinimised, kPeriod) << "the time away reached a dt";
        }
    }
}

}  // namespace
}  // namespace engine
