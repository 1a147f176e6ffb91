#include "engine/platform/desktop/desktop_loop.h"

#include "engine/input/keyboard.h"
#include "engine/platform/game_frame.h"

namespace engine {

namespace {

// How long a minimised window sleeps between looks at its events.
constexpr double kMinimizedWaitSeconds = 0.1;

}  // namespace

DesktopLoop::DesktopLoop(DesktopWindow& window, GameContext& context, PlatformInput& input,
                         AudioOutput& audio, Settings settings)
    : window_(window),
      context_(context),
      surface_(window),
      clock_(window, context.runtime(), settings.fixedDeltaTime),
      platform_{input, clock_, surface_, audio} {}

bool DesktopLoop::Step() {
    ranFrame_ = false;
    if (window_.ShouldClose()) {
        return false;
    }
    window_.PollEvents();
    if (window_.IsMinimized()) {
        // Nothing runs; the time spent here must not reach the next frame's dt.
        KeyboardQueue::Clear();
        window_.WaitEvents(kMinimizedWaitSeconds);
        clock_.Restart();
        return !window_.ShouldClose();
    }
    if (!RunPauseStep(pause, wasPaused_, platform_)) {
        RunFrame(context_, platform_);
        ranFrame_ = true;
    }
    return !window_.ShouldClose();
}

}  // namespace engine
