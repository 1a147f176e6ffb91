#pragma once

#include <chrono>

#include "app/command_line.h"
#include "app/session_platform.h"
#include "engine/platform/desktop/desktop_surface.h"

namespace brimtol {

// The game in a window: real-time frames (or --dt steps) paced to the target frame
// rate, drawn with OpenGL ES, played with the mouse, a touch or the space bar.
class WindowedGame {
  public:
    // `started`: when the program started, which --stats measures the first frame from.
    WindowedGame(const CommandLine& options, SessionPlatform& platform,
                 std::chrono::steady_clock::time_point started)
        : options_(options), platform_(platform), started_(started) {}
    // Returns the process exit status: 2 when no window can be opened (with the
    // reason on stderr) or the screenshot cannot be written. Throws what
    // GameSession throws for bad input.
    int Run();

  private:
    // Frame `frame` is the next: the surface captures it as it is presented if asked for.
    void CaptureIfAsked(engine::DesktopSurface& surface, long frame) const;
    // --screenshot: the last frame's picture; false when it cannot be written.
    bool CaptureLastFrame(engine::DesktopSurface& surface) const;

    const CommandLine& options_;
    SessionPlatform& platform_;
    std::chrono::steady_clock::time_point started_;
};

}  // namespace brimtol
