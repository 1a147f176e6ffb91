#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "engine/platform/animation_frame_pacer.h"

namespace engine {
namespace {

struct Played {
    int frames = 0;
    double minStep = 1e9;
    double maxStep = 0.0;
    double sumSteps = 0.0;
};

// Ten seconds of animation frames at `hz` (each shown a little off its refresh, as browsers
// report them), a game frame taking `work` seconds wherever it runs.
Played Play(double hz, double work) {
    AnimationFramePacer pacer(60);
    Played run;
    for (int i = 0; i < static_cast<int>(10 * hz); ++i) {
        const double now = i / hz + ((i * 7919) % 11 - 5) * 1e-5;
        if (!pacer.IsDue(now)) {
            continue;
        }
        const double step = pacer.BeginFrame();
        pacer.EndFrame(now + work);
        ++run.frames;
        if (run.frames > 1) {
            run.minStep = std::min(run.minStep, step);
            run.maxStep = std::max(run.maxStep, step);
            run.sumSteps += step;
        }
    }
    return run;
}

TEST(AnimationFramePacerTest, HoldsSixtyGameFramesWhateverTheDisplaysRate) {
    for (const double hz : {60.0, 75.0, 90.0, 120.0, 144.0, 240.0}) {
        for (const double work : {0.001, 0.006}) {
            const Played run = Play(hz, work);
            EXPECT_NEAR(run.frames, 600, 6) << hz << " Hz";
            EXPECT_NEAR(run.sumSteps / (run.frames - 1), 1.0 / 60.0, 0.0005) << hz << " Hz";
            // Every step is one or two refreshes, never a burst of short frames.
            EXPECT_GT(run.minStep, 1.0 / 60.0 - 1.0 / hz - 0.001) << hz << " Hz";
            EXPECT_LT(run.maxStep, 1.0 / 60.0 + 1.0 / hz + 0.001) << hz << " Hz";
        }
    }
}

TEST(AnimationFramePacerTest, ASlowDisplayRunsAGameFrameAtEveryAnimationFrame) {
    const Played run = Play(30.0, 0.002);
    EXPECT_EQ(run.frames, 300);
}

TEST(AnimationFramePacerTest, TimeAwayNeverReachesAStep) {
    AnimationFramePacer pacer(60);
    ASSERT_TRUE(pacer.IsDue(1.0));
    pacer.BeginFrame();
    pacer.EndFrame(1.001);
    pacer.Restart();
    ASSERT_TRUE(pacer.IsDue(50.0));
    EXPECT_DOUBLE_EQ(pacer.BeginFrame(), 1.0 / 60.0);
}

}  // namespace
}  // namespace engine
