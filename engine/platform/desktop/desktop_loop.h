#pragma once

#include <chrono>

#include "engine/audio/audio_output.h"
#include "engine/core/game_context.h"
#include "engine/platform/desktop/desktop_clock.h"
#include "engine/platform/desktop/desktop_surface.h"
#include "engine/platform/desktop/desktop_window.h"
#include "engine/platform/pause_controller.h"
#include "engine/platform/platform.h"

namespace engine {

// The desktop around the frame function. Each iteration:
//   in:    the window's events (pointer, keys, resizes, close), delivered through its callbacks
//   keeps: the surface (renderers) and the clock (the pacer's deadline)
//   out:   one RunFrame on the window: simulated, drawn, mixed, presented, paced
// A minimised window runs no frames, so the game clock stands still; nor does a paused game,
// which keeps presenting the picture it has (with the pause's card) at the target rate. The
// first frame after either counts one period, not the time away.
class DesktopLoop {
  public:
    struct Settings {
        // Game seconds per frame; 0 means the real time between frames.
        double fixedDeltaTime = 0.0;
    };

    // The game's pause, when it has one; the caller keeps it alive.
    PauseController* pause = nullptr;

    // Needs the window's GL context current; the surface's renderers are made here. `input`
    // is what the frame delivers before it starts (scripts, bots); the window's own events
    // arrive through its callbacks.
    DesktopLoop(DesktopWindow& window, GameContext& context, PlatformInput& input,
                AudioOutput& audio, Settings settings);

    // One iteration; false when the window has been closed.
    bool Step();

    DesktopSurface& surface() { return surface_; }
    // Seconds of the last frame's own work: simulation, drawing, swap, without the pacing wait.
    double LastWorkSeconds() const { return clock_.LastWorkSeconds(); }
    // When the last frame's present returned.
    std::chrono::steady_clock::time_point LastPresentTime() const {
        return clock_.LastPresentTime();
    }
    // Whether the last iteration ran a frame (a minimised window or a pause runs none).
    bool RanFrame() const { return ranFrame_; }

  private:
    DesktopWindow& window_;
    GameContext& context_;
    DesktopSurface surface_;
    DesktopClock clock_;
    Platform platform_;
    bool wasPaused_ = false;
    bool ranFrame_ = false;
};

}  // namespace engine
