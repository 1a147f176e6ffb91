/*
 * Counts late frames in separate windows of 60 and lowers the cap when a window is mostly late.
 */
#include "engine/platform/pixel_ratio_cap.h"

#include <algorithm>

namespace engine {

PixelRatioCap::PixelRatioCap(float deviceRatio) : cap_(std::max(1.0f, deviceRatio)) {}

void PixelRatioCap::AfterFrame(double dt, double period) {
    if (period <= 0.0 || cap_ <= 1.0f) {
        return;
    }
    ++frames_;
    late_ += dt > kLateShare * period ? 1 : 0;
    if (frames_ < kWindow) {
        return;
    }
    if (late_ * 2 > kWindow) {
        // A cap of 3 goes to 2.25, then about 1.69, 1.27 and 1.
        cap_ = std::max(1.0f, cap_ * kStep);
    }
    frames_ = 0;
    late_ = 0;
}

}  // namespace engine
