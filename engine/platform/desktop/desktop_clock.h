#pragma once

#include <chrono>

#include "engine/platform/desktop/desktop_window.h"
#include "engine/platform/frame_pacer.h"
#include "engine/platform/platform.h"

namespace engine {

class Runtime;

// The window's frame clock: the real time between frames (or a fixed step), held to the
// runtime's target frame rate by a FramePacer whatever the swap does. It follows the target
// rate the game asks for, and sets the window's swap interval to match.
class DesktopClock final : public FrameClock {
  public:
    // `fixedStep` > 0: every frame steps the game that many seconds, still paced in real time.
    DesktopClock(DesktopWindow& window, const Runtime& runtime, double fixedStep);

    double BeginFrame() override;
    void EndFrame() override;

    void Restart() override { pacer_.Restart(); }
    // Seconds from the start of the last frame to its present, without the pacing wait.
    double LastWorkSeconds() const { return lastWorkSeconds_; }
    // When the last frame's present returned.
    std::chrono::steady_clock::time_point LastPresentTime() const { return lastPresent_; }

  private:
    using Clock = std::chrono::steady_clock;

    void FollowTargetFrameRate();

    DesktopWindow& window_;
    const Runtime& runtime_;
    double fixedStep_;
    FramePacer pacer_;
    Clock::time_point frameStart_;
    Clock::time_point lastPresent_;
    double lastWorkSeconds_ = 0.0;
};

}  // namespace engine
