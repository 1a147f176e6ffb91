#pragma once

#include <chrono>
#include <functional>

#include <glm/glm.hpp>

#include "engine/core/runtime.h"
#include "engine/platform/desktop/desktop_window.h"
#include "engine/platform/frame_pacer.h"
#include "engine/platform/pause_controller.h"
#include "engine/render/gl/gl_renderer.h"

namespace engine {

// The desktop's game loop around Runtime::Frame. Each iteration:
//   in:    window events (pointer, keys), the real time since the last frame or a
//          fixed step
//   keeps: the frame pacer (the pacing deadline and the start of the last frame)
//   out:   one runtime frame whose render hook calls Draw (world, then overlay),
//          the picture shown, then the pacer's wait for the target frame rate,
//          whatever the swap waited.
// A minimised window runs no frames, so the game clock stands still; nor does a paused
// game, which keeps drawing the picture it has (with the pause's overlay) at the target
// rate. The first frame after either counts one period, not the time away.
class DesktopLoop {
  public:
    struct Settings {
        // Game seconds per frame; 0 means the real time between frames.
        double fixedDeltaTime = 0.0;
    };

    // Before each frame with its dt: scripted input, bots.
    std::function<void(double dt)> beforeFrame;
    // The overlay (UI), drawn after the world with the viewport on the picture.
    std::function<void(glm::ivec2 framebufferSize)> afterWorld;
    // After each frame, before it is shown (the back buffer still holds it);
    // returning false ends the loop.
    std::function<bool()> afterFrame;
    // The game's pause, when it has one; the caller keeps it alive.
    PauseController* pause = nullptr;

    // Needs the window's context current; the renderer is made here.
    DesktopLoop(DesktopWindow& window, Runtime& runtime, Settings settings);

    // Frames until the window is closed or afterFrame says stop.
    void Run();
    // One iteration; false when the loop should end.
    bool Step();
    // The world as the main camera sees it, then afterWorld: what the render hook calls.
    void Draw();

    GlRenderer& renderer() { return renderer_; }
    // Seconds of the last frame's own work: events, simulation, drawing, swap,
    // without the pacing wait.
    double LastWorkSeconds() const { return lastWorkSeconds_; }
    // Whether the last iteration ran a frame (a minimised window or a pause runs none).
    bool RanFrame() const { return ranFrame_; }

  private:
    using Clock = std::chrono::steady_clock;

    // Follows the runtime's target frame rate, which the game may change.
    void FollowTargetFrameRate();
    // One iteration of a paused game, when it is paused: true if it was.
    bool StepPaused(Clock::time_point start);
    void WaitForNextFrame(Clock::time_point presented);

    DesktopWindow& window_;
    Runtime& runtime_;
    Settings settings_;
    GlRenderer renderer_;
    FramePacer pacer_;
    bool wasPaused_ = false;
    double lastWorkSeconds_ = 0.0;
    bool ranFrame_ = false;
};

}  // namespace engine
