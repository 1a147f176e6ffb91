#include "engine/platform/animation_frame_pacer.h"

namespace engine {

namespace {

// An animation frame this share of a period before the deadline is the one nearest to it on
// any display of 60 Hz or more, and never the one a whole refresh early at 120 Hz.
constexpr double kEarlyShare = 0.25;

}  // namespace

// Animation frames already wait for the display; the pacer only keeps the deadlines.
AnimationFramePacer::AnimationFramePacer(int targetFrameRate)
    : pacer_(targetFrameRate, {.vsync = false, .refreshHz = 0}) {}

bool AnimationFramePacer::IsDue(double now) {
    const int rate = pacer_.TargetFrameRate();
    const double early = rate > 0 ? kEarlyShare / rate : 0.0;
    if (now < nextDue_ - early) {
        return false;
    }
    frameStart_ = now;
    return true;
}

double AnimationFramePacer::BeginFrame() {
    return pacer_.BeginFrame(frameStart_);
}

void AnimationFramePacer::EndFrame(double now) {
    nextDue_ = now + pacer_.EndFrame(now);
}

void AnimationFramePacer::Restart() {
    pacer_.Restart();
    nextDue_ = 0.0;
}

}  // namespace engine
