#include "engine/platform/game_frame.h"

#include "engine/audio/audio_output.h"
#include "engine/core/runtime.h"
#include "engine/input/hold_control.h"
#include "engine/input/input.h"
#include "engine/input/keyboard.h"
#include "engine/platform/http_client.h"
#include "engine/platform/preferences.h"
#include "engine/ui/event_system.h"

namespace engine {

void RunFrame(GameContext& context, const Platform& platform) {
    Runtime& runtime = context.runtime();
    const double dt = platform.clock.BeginFrame();

    // Platform input, then the frame's clock and the pointer as this frame sees it: what the
    // UI pointer events start below already runs on this frame's clock.
    platform.input.Deliver(dt);
    runtime.BeginFrame(dt);
    Input::BeginFrame();

    // The UI takes the pointer first: a press that a button took does not toggle the ball's hold.
    context.events().ProcessPointer();
    HoldControl::BeginFrame(context.events().currentSelected() == nullptr);
    context.http().Poll();
    context.preferences().Poll();
    runtime.Frame();

    platform.surface.DrawWorld();
    platform.surface.DrawUi();
    platform.audio.Update(runtime.DeltaTime());
    // Keys typed while no text field listened this frame must not pile up for a later one.
    KeyboardQueue::Clear();

    platform.surface.Present();
    platform.clock.EndFrame();
}

void RunPausedFrame(const Platform& platform) {
    platform.clock.BeginFrame();
    KeyboardQueue::Clear();
    platform.surface.DrawWorld();
    platform.surface.DrawUi();
    platform.surface.Present();
    platform.clock.EndFrame();
}

bool RunPauseStep(PauseController* pause, bool& wasPaused, const Platform& platform) {
    if (pause != nullptr) {
        pause->WhilePaused();
    }
    const bool paused = pause != nullptr && pause->IsPaused();
    if (!paused) {
        if (wasPaused) {
            platform.clock.Restart();
        }
        wasPaused = false;
        return false;
    }
    wasPaused = true;
    RunPausedFrame(platform);
    return true;
}

}  // namespace engine
