#pragma once

#include "engine/core/game_context.h"
#include "engine/platform/pause_controller.h"
#include "engine/platform/platform.h"

namespace engine {

// One frame of the game, the same on every platform: the desktop window, the browser's
// animation-frame callback and the headless runner call it; none has a loop of its own.
//   in:    the frame's time step from the platform's clock; the input the platform and any
//          script deliver before the frame
//   keeps: nothing of its own (the runtime keeps the game clock and the fixed-step
//          accumulator, the context everything else)
//   out:   the frame simulated, drawn (world, then UI), mixed and presented, then paced
// In order: platform input, the frame's clock and pointer, UI pointer events (then the ball's
// hold control), the network, the preferences' waiting writes, the simulation (Runtime::Frame),
// world draw, UI draw, audio, present, pacing.
void RunFrame(GameContext& context, const Platform& platform);

// A frame while the game is paused: the picture (with whatever the pause shows over it) is
// drawn and presented and the rate held, but nothing is simulated or mixed and the game clock
// stands still.
void RunPausedFrame(const Platform& platform);

// A loop iteration's share of `pause` (none: never paused): while paused, the paused frame in
// place of a game frame, and true; on the first iteration after a pause the clock restarts,
// so the time paused is no step. `wasPaused` is the loop's own, false at first.
bool RunPauseStep(PauseController* pause, bool& wasPaused, const Platform& platform);

}  // namespace engine
