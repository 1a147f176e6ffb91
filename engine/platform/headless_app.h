#pragma once

#include <cstdint>
#include <functional>

#include "engine/core/runtime.h"

namespace engine {

// Runs the game without a window or audio device: frames are stepped with a fixed
// dt, and a script may feed the pointer before each frame. Tests and the command
// line use it.
class HeadlessApp {
  public:
    // Called before each frame with the number of the frame about to run (from 1).
    using Script = std::function<void(std::int64_t frame)>;

    explicit HeadlessApp(double deltaTime = 1.0 / 60.0) : deltaTime_(deltaTime) {}

    Runtime& runtime() { return runtime_; }
    const Runtime& runtime() const { return runtime_; }
    void SetScript(Script script) { script_ = std::move(script); }
    void SetDeltaTime(double deltaTime) { deltaTime_ = deltaTime; }

    void Step(int frames = 1);
    // Steps until `done` returns true after a frame, at most `maxFrames` frames;
    // returns whether it did.
    bool StepUntil(const std::function<bool()>& done, int maxFrames);
    // Steps whole frames until at least `seconds` of game time have passed.
    void StepSeconds(double seconds);

  private:
    Runtime runtime_;
    double deltaTime_;
    Script script_;
};

}  // namespace engine
