#pragma once

#include "engine/platform/animation_frame_pacer.h"
#include "engine/platform/platform.h"

namespace engine {

class Runtime;

// The browser's frame clock: at each animation frame the loop asks IsDue, and an
// AnimationFramePacer holds the game frames to the runtime's target rate, whatever the display's
// rate. Every game frame steps the game by the same `frameStep`, so the page plays the game the
// headless runner plays; the pacer keeps those frames to real time. Times are the page's clock
// (performance.now()) in seconds.
class WebClock final : public FrameClock {
  public:
    WebClock(const Runtime& runtime, double frameStep);

    // At an animation frame shown at `now`: whether a game frame should run in it.
    bool IsDue(double now);
    double BeginFrame() override;
    void EndFrame() override;
    void Restart() override { pacer_.Restart(); }
    // Seconds of the last frame's own work, from its animation frame to the end of its drawing.
    double LastWorkSeconds() const { return lastWorkSeconds_; }
    // The real time between the last frame and the one before it.
    double LastStep() const { return lastStep_; }

  private:
    const Runtime& runtime_;
    double frameStep_;
    AnimationFramePacer pacer_;
    double frameStart_ = 0.0;
    double lastWorkSeconds_ = 0.0;
    double lastStep_ = 0.0;
};

}  // namespace engine
