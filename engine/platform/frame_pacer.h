#pragma once

namespace engine {

// Holds a game loop to its target frame rate whatever the display does: a vsync swap that
// waits for a refresh faster than the target (120 or 144 Hz), one that does not wait at all (a
// hidden window, a virtual display, a driver that ignores the swap interval), a slow software
// swap, or no vsync at all. The game's tuning counts frames, so it must never run faster than
// its target. Times are seconds on one steady clock, given by the caller, so the decisions
// can be tested without a clock or a display.
//
// Each frame: BeginFrame(now) gives its dt; once its picture is presented, EndFrame(now) says
// how long to wait before the next frame starts.
class FramePacer {
  public:
    struct Display {
        bool vsync = true;
        // The monitor's refresh rate in Hz; 0 when unknown.
        int refreshHz = 0;
    };

    // A target of 0 or less leaves the loop unpaced.
    FramePacer(int targetFrameRate, Display display);

    // The swap interval to ask the driver for. With vsync on a refresh that is a whole
    // multiple of the target, that multiple: the swap itself then waits out each frame in step
    // with the display. Otherwise 1 with vsync (the waits hold the rate) and 0 without.
    int SwapInterval() const;
    int TargetFrameRate() const { return targetFrameRate_; }
    // Takes effect from the next frame; the swap interval may change with it.
    void SetTargetFrameRate(int framesPerSecond);

    // A frame starts at `now`: its dt, the time since the previous frame started, or one
    // period for the first frame (also the first after Restart).
    double BeginFrame(double now);
    // The frame's picture was presented at `now`: seconds to wait before the next frame starts
    // (0: start at once).
    double EndFrame(double now);
    // Forgets the timeline (a minimised window, a pause): the next frame counts as the first,
    // so the time away never reaches a dt.
    void Restart() { started_ = false; }

  private:
    double Period() const;
    // The swap waits for the display at exactly the target rate.
    bool SwapHoldsTheRate() const;

    int targetFrameRate_;
    Display display_;
    bool started_ = false;
    double frameStart_ = 0.0;
    // When the current frame was due to start; the next is due one period later.
    double deadline_ = 0.0;
};

}  // namespace engine
