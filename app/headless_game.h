#pragma once

#include "app/command_line.h"
#include "app/session_platform.h"

namespace brimtol {

// The game without a window or sound device: frames stepped at the fixed dt as fast
// as they run; the summary (with --stats, the frame figures too) as one JSON line.
class HeadlessGame {
  public:
    HeadlessGame(const CommandLine& options, SessionPlatform& platform)
        : options_(options), platform_(platform) {}
    // Returns the process exit status. Throws what GameSession throws
    // for bad input.
    int Run();

  private:
    const CommandLine& options_;
    SessionPlatform& platform_;
};

}  // namespace brimtol
