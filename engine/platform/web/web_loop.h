#pragma once

#include <functional>

#include "engine/audio/audio_output.h"
#include "engine/core/game_context.h"
#include "engine/platform/pause_controller.h"
#include "engine/platform/pixel_ratio_cap.h"
#include "engine/platform/platform.h"
#include "engine/platform/web/web_canvas.h"
#include "engine/platform/web/web_clock.h"
#include "engine/platform/web/web_input.h"
#include "engine/platform/web/web_surface.h"

namespace engine {

// The browser around the frame function. The animation-frame callback comes at the display's
// rate; at each:
//   in:    the page's events (delivered through their callbacks) and the time it is shown at
//   keeps: the surface (renderers), the clock (the pacer's deadline) and the pixel-ratio cap
//   out:   when the clock says a game frame is due, one RunFrame on the canvas (or, paused, a
//          paused frame); otherwise nothing
// A hidden page (another tab, a locked screen, pagehide) runs no frames, so the game clock
// stands still; its sound is suspended and the pointer let go the moment it is hidden, and the
// first frame after it comes back counts one period, not the time away. The same holds after a
// pause. One loop runs per page.
class WebLoop {
  public:
    // The game's pause, when it has one; the caller keeps it alive.
    PauseController* pause = nullptr;
    // After each frame that ran (not a paused one).
    std::function<void()> afterFrame;

    // Needs the canvas's context current; the surface's renderers are made here. Every game
    // frame steps the game by `frameStep` seconds.
    WebLoop(WebCanvas& canvas, WebInput& input, GameContext& context, AudioOutput& audio,
            double frameStep);
    ~WebLoop();
    WebLoop(const WebLoop&) = delete;
    WebLoop& operator=(const WebLoop&) = delete;

    // Starts the animation-frame callbacks and returns at once; they run for the page's life.
    void Start();

    WebSurface& surface() { return surface_; }
    const WebClock& clock() const { return clock_; }
    const WebCanvas& canvas() const { return canvas_; }
    bool PageHidden() const { return hidden_; }
    // The page was shown or hidden (visibilitychange, pageshow, pagehide).
    void SetPageHidden(bool hidden);

  private:
    void Step(double now);

    WebCanvas& canvas_;
    WebInput& input_;
    GameContext& context_;
    WebSurface surface_;
    WebClock clock_;
    Platform platform_;
    PixelRatioCap ratioCap_;
    bool hidden_ = false;
    bool wasPaused_ = false;
};

}  // namespace engine
