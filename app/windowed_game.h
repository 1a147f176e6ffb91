#pragma once

#include "app/command_line.h"

namespace brimtol {

// The game in a window: real-time frames (or --dt steps) paced to the target frame
// rate, drawn with OpenGL ES, played with the mouse, a touch or the space bar.
class WindowedGame {
  public:
    explicit WindowedGame(const CommandLine& options) : options_(options) {}
    // Returns the process exit status: 2 when no window can be opened (with the
    // reason on stderr) or the screenshot cannot be written. Throws what
    // GameSession throws for bad input.
    int Run();

  private:
    const CommandLine& options_;
};

}  // namespace brimtol
