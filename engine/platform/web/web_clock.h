#pragma once

#include "engine/platform/animation_frame_pacer.h"
#include "engine/platform/platform.h"

namespace engine {

class Runtime;

// The browser's frame clock: at each animation frame the loop asks IsDue, and an
// AnimationFramePacer holds the game frames to the runtime's target rate, whatever the display's
// rate. Times are the page's clock (performance.now()) in seconds.
class WebClock final : public FrameClock {
  public:
    explicit WebClock(const Runtime& runtime);

    // At an animation frame shown at `now`: whether a game frame should run in it.
    bool IsDue(double now);
    double BeginFrame() override;
    void EndFrame() override;
    void Restart() override { pacer_.Restart(); }
    // Seconds of the last frame's own work, from its animation frame to the end of its drawing.
    double LastWorkSeconds() const { return lastWorkSeconds_; }
    // The last frame's dt.
    double LastStep() const { return lastStep_; }

  private:
    const Runtime& runtime_;
    AnimationFramePacer pacer_;
    double frameStart_ = 0.0;
    double lastWorkSeconds_ = 0.0;
    double lastStep_ = 0.0;
};

}  // namespace engine
