#pragma once

namespace engine {

class AudioOutput;

// The small interfaces a platform implements so the frame function can run on it. Each has a
// stand-in here (or, for sound, SilentAudioOutput), so the game runs headless with no device.
// Storage (Preferences) and the network (HttpClient) are lent to the GameContext instead.

// What reaches the game as input before each frame: the window's or the browser's events
// (which may already have arrived through their callbacks) and any script or bot.
class PlatformInput {
  public:
    virtual ~PlatformInput() = default;
    // Before the frame of `dt` seconds starts.
    virtual void Deliver(double dt) = 0;
};

// Where the frame's picture goes.
class Surface {
  public:
    virtual ~Surface() = default;
    // The world as the main camera sees it, then the UI over it.
    virtual void DrawWorld() = 0;
    virtual void DrawUi() = 0;
    // Shows the frame just drawn.
    virtual void Present() = 0;
};

// The frame's time step, and the wait that holds the target frame rate.
class FrameClock {
  public:
    virtual ~FrameClock() = default;
    // The step of the frame that starts now.
    virtual double BeginFrame() = 0;
    // After the frame was presented: waits, if the rate asks for it, until the next may start.
    virtual void EndFrame() = 0;
    // The time away (a minimised window, a hidden page, a pause) must not reach the next
    // frame's step: the next BeginFrame gives one period. A clock of fixed steps has nothing
    // to forget.
    virtual void Restart() {}
};

// What the frame function runs on.
struct Platform {
    PlatformInput& input;
    FrameClock& clock;
    Surface& surface;
    AudioOutput& audio;
};

class NoInput final : public PlatformInput {
  public:
    void Deliver(double) override {}
};

class NoSurface final : public Surface {
  public:
    void DrawWorld() override {}
    void DrawUi() override {}
    void Present() override {}
};

// Steps of a fixed length, one after the other with no wait: tests, the headless runner.
class FixedStepClock final : public FrameClock {
  public:
    explicit FixedStepClock(double step) : step_(step) {}
    void SetStep(double step) { step_ = step; }
    double BeginFrame() override { return step_; }
    void EndFrame() override {}

  private:
    double step_;
};

}  // namespace engine
