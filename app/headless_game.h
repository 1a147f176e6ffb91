#pragma once

#include <chrono>

#include "app/command_line.h"
#include "app/session_platform.h"

namespace brimtol {

// The game without a window or sound device: frames stepped at the fixed dt as fast
// as they run; the summary (with --stats, the frame figures too) as one JSON line.
class HeadlessGame {
  public:
    // `started`: when the program started, which --stats measures the first frame from.
    HeadlessGame(const CommandLine& options, SessionPlatform& platform,
                 std::chrono::steady_clock::time_point started)
        : options_(options), platform_(platform), started_(started) {}
    // Returns the process exit status. Throws what GameSession throws
    // for bad input.
    int Run();

  private:
    const CommandLine& options_;
    SessionPlatform& platform_;
    std::chrono::steady_clock::time_point started_;
};

}  // namespace brimtol
