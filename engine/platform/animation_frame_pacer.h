#pragma once

#include "engine/platform/frame_pacer.h"

namespace engine {

// Game frames at the target rate on a display whose own frames cannot wait: a browser's
// animation frames come at the display's rate (60, 90, 120, 144 Hz), and each either runs a game
// frame or not. A FramePacer keeps the deadlines; a game frame is due at the animation frame
// nearest its deadline, so a 120 Hz screen runs one at every other animation frame and a 90 Hz
// screen two in every three, and the game never runs faster than its target. Times are seconds
// on one steady clock, given by the caller.
class AnimationFramePacer {
  public:
    // A target of 0 or less runs a game frame at every animation frame.
    explicit AnimationFramePacer(int targetFrameRate);

    int TargetFrameRate() const { return pacer_.TargetFrameRate(); }
    void SetTargetFrameRate(int framesPerSecond) { pacer_.SetTargetFrameRate(framesPerSecond); }

    // At an animation frame shown at `now`: whether a game frame runs in it. A due frame starts
    // at `now`.
    bool IsDue(double now);
    // The dt of the frame that starts: the time since the previous one started, or one period
    // for the first (also the first after Restart).
    double BeginFrame();
    // The frame's picture was drawn at `now`.
    void EndFrame(double now);
    // Forgets the timeline (a hidden page, a pause): the next animation frame runs a game frame,
    // and the time away never reaches a dt.
    void Restart();

  private:
    FramePacer pacer_;
    double frameStart_ = 0.0;
    double nextDue_ = 0.0;
};

}  // namespace engine
