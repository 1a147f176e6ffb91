/*
 * Checks where a SampleTrack puts added samples and how it scales them, on tracks so short that
 * the whole result can be written out by hand.
 */
#include "content/sounds/sample_track.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace brimtol {
namespace {

// 10 samples a second, so sample i is at i / 10 s.
TEST(SampleTrackTest, ALoopingTrackWrapsWhatRunsPastItsEndAndAOneShotDropsIt) {
    const struct {
        bool loops;
        std::vector<float> expected;
    } cases[] = {
        {true, {3, 4, 5, 0, 0, 0, 0, 0, 1, 2}},
        {false, {0, 0, 0, 0, 0, 0, 0, 0, 1, 2}},
    };
    for (const auto& c : cases) {
        SampleTrack track(10, 1.0, c.loops);
        ASSERT_EQ(track.size(), 10u);
        // The start is index 8. Values 1 and 2 fill slots 8 and 9; 3, 4 and 5 run past the end,
        // landing in slots 0 to 2 only when the track loops.
        track.Add(track.SampleAt(0.8), 5, [](std::size_t i) { return static_cast<float>(i + 1); });
        EXPECT_EQ(track.TakeSamples(), c.expected) << c.loops;
        EXPECT_EQ(track.size(), 0u);
    }
}

TEST(SampleTrackTest, ScalingToAPeakKeepsTheShapeAndLeavesSilenceAlone) {
    SampleTrack track(10, 0.3, false);
    track.Add(0, 3, [](std::size_t i) { return i == 1 ? -0.5f : 0.25f; });
    // The peak counts magnitude: -0.5 sets the gain to 0.8 / 0.5 = 1.6, so 0.25 becomes 0.4.
    track.ScaleToPeak(0.8f);
    EXPECT_FLOAT_EQ(track.Peak(), 0.8f);
    EXPECT_EQ(track.TakeSamples(), (std::vector<float>{0.4f, -0.8f, 0.4f}));

    SampleTrack silent(10, 0.3, false);
    silent.ScaleToPeak(0.8f);
    EXPECT_EQ(silent.Peak(), 0.0f);
}

}  // namespace
}  // namespace brimtol
