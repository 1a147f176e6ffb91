#include "engine/platform/frame_pacer.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// A present this close to the deadline is the display's refresh: the deadline follows it, so a
// display a little off its nominal rate is tracked instead of missed now and then. Small enough
// that a swap which does not wait can never make frames more than 1 % short.
constexpr double kLockShare = 0.01;

}  // namespace

FramePacer::FramePacer(int targetFrameRate, Display display)
    : targetFrameRate_(targetFrameRate), display_(display) {}

int FramePacer::SwapInterval() const {
    if (!display_.vsync) {
        return 0;
    }
    return SwapHoldsTheRate() ? display_.refreshHz / targetFrameRate_ : 1;
}

void FramePacer::SetTargetFrameRate(int framesPerSecond) {
    targetFrameRate_ = framesPerSecond;
}

bool FramePacer::SwapHoldsTheRate() const {
    return display_.vsync && targetFrameRate_ > 0 && display_.refreshHz >= targetFrameRate_ &&
           display_.refreshHz % targetFrameRate_ == 0;
}

double FramePacer::Period() const {
    return targetFrameRate_ > 0 ? 1.0 / targetFrameRate_ : 0.0;
}

double FramePacer::BeginFrame(double now) {
    const double dt = started_ ? now - frameStart_ : Period();
    if (!started_) {
        deadline_ = now;
    }
    started_ = true;
    frameStart_ = now;
    return dt;
}

double FramePacer::EndFrame(double now) {
    const double period = Period();
    if (period <= 0.0) {
        return 0.0;
    }
    double next = deadline_ + period;
    if (SwapHoldsTheRate() && std::fabs(now - next) <= kLockShare * period) {
        next = now;
    } else if (now - next > period) {
        // Over a frame behind (a slow frame, a debugger): start afresh rather than rush to
        // catch up.
        next = now;
    }
    deadline_ = next;
    return std::max(0.0, next - now);
}

}  // namespace engine
