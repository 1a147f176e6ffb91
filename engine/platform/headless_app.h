#pragma once

#include <cstdint>
#include <functional>

#include "engine/audio/audio_output.h"
#include "engine/core/game_context.h"
#include "engine/core/runtime.h"
#include "engine/platform/platform.h"

namespace engine {

// Runs the game without a window or audio device: a game context of its own, frames stepped
// by the frame function with a fixed dt, no picture and silent sound, and a script that may
// feed the pointer before each frame. Tests and the command line use it.
class HeadlessApp {
  public:
    // Called before each frame with the number of the frame about to run (from 1).
    using Script = std::function<void(std::int64_t frame)>;

    explicit HeadlessApp(double deltaTime = 1.0 / 60.0);

    GameContext& context() { return context_; }
    Runtime& runtime() { return context_.runtime(); }
    const Runtime& runtime() const { return context_.runtime(); }
    void SetScript(Script script) { input_.script = std::move(script); }
    void SetDeltaTime(double deltaTime) { clock_.SetStep(deltaTime); }
    // Where the frames' sound goes; nullptr (the default) is a silent output, which still
    // moves the sources on. The caller keeps `output` alive while it is set.
    void SetAudioOutput(AudioOutput* output) { audio_ = output != nullptr ? output : &silent_; }

    void Step(int frames = 1);
    // Steps until `done` returns true after a frame, at most `maxFrames` frames;
    // returns whether it did.
    bool StepUntil(const std::function<bool()>& done, int maxFrames);
    // Steps whole frames until at least `seconds` of game time have passed.
    void StepSeconds(double seconds);

  private:
    struct ScriptInput final : PlatformInput {
        void Deliver(double) override;
        Script script;
    };

    GameContext context_;
    ScriptInput input_;
    FixedStepClock clock_;
    NoSurface surface_;
    SilentAudioOutput silent_;
    AudioOutput* audio_ = &silent_;
};

}  // namespace engine
