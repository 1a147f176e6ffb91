#include <gtest/gtest.h>

#include "engine/platform/pixel_ratio_cap.h"

namespace engine {
namespace {

constexpr double kPeriod = 1.0 / 60.0;

// Feeds `windows` windows of frames, `late` of every window's frames coming at 2.5 periods.
float CapAfter(float device, int windows, std::size_t late) {
    PixelRatioCap cap(device);
    for (int w = 0; w < windows; ++w) {
        for (std::size_t f = 0; f < PixelRatioCap::kWindow; ++f) {
            cap.AfterFrame(f < late ? 2.5 * kPeriod : kPeriod, kPeriod);
        }
    }
    return cap.Cap();
}

TEST(PixelRatioCapTest, StepsDownOnlyWhileMostFramesComeLate) {
    const struct {
        float device;
        int windows;
        std::size_t late;
        float expected;
    } cases[] = {
        {3.0f, 10, 0, 3.0f},     // frames on time keep the device's ratio
        {3.0f, 10, 30, 3.0f},    // half of them late is not most
        {3.0f, 1, 31, 2.25f},    // one window mostly late: one step
        {3.0f, 2, 60, 1.6875f},  // and another
        {3.0f, 20, 60, 1.0f},    // never below one pixel per CSS pixel
        {0.75f, 10, 60, 1.0f},   // a ratio below one draws at one
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(CapAfter(c.device, c.windows, c.late), c.expected)
            << c.device << " " << c.windows << " " << c.late;
    }
}

TEST(PixelRatioCapTest, NeverRisesAgain) {
    PixelRatioCap cap(2.0f);
    for (std::size_t f = 0; f < PixelRatioCap::kWindow; ++f) {
        cap.AfterFrame(3 * kPeriod, kPeriod);
    }
    const float lowered = cap.Cap();
    for (int f = 0; f < 600; ++f) {
        cap.AfterFrame(kPeriod, kPeriod);
    }
    EXPECT_LT(lowered, 2.0f);
    EXPECT_EQ(cap.Cap(), lowered);
}

}  // namespace
}  // namespace engine
