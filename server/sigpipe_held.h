#pragma once

#include <signal.h>

namespace server {

// Holds back SIGPIPE on this thread while it lives and drops one raised meanwhile, so that a
// write to a closed connection or pipe fails with EPIPE instead; the process's handlers stay as
// they are.
class SigpipeHeld {
  public:
    SigpipeHeld();
    ~SigpipeHeld();
    SigpipeHeld(const SigpipeHeld&) = delete;
    SigpipeHeld& operator=(const SigpipeHeld&) = delete;

  private:
    sigset_t previous_;
    bool alreadyPending_ = false;
};

}  // namespace server
