/*
 * Blocks SIGPIPE for the calling thread on construction, and on destruction takes one that became
 * pending since, then restores the thread's earlier mask.
 */
#include "server/sigpipe_held.h"

#include <pthread.h>

#include <cerrno>
#include <ctime>

namespace server {

namespace {

sigset_t PipeSignal() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    return pipe;
}

}  // namespace

SigpipeHeld::SigpipeHeld() {
    const sigset_t pipe = PipeSignal();
    sigset_t pending;
    sigpending(&pending);
    // A signal that was pending before belongs to someone else, so the destructor leaves it
    // pending.
    alreadyPending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe, &previous_);
}

SigpipeHeld::~SigpipeHeld() {
    const sigset_t pipe = PipeSignal();
    const timespec now{0, 0};
    if (!alreadyPending_) {
        // The zero timeout makes this a poll. It has to come before the mask is restored, or the
        // pending signal would be delivered then.
        while (sigtimedwait(&pipe, nullptr, &now) == -1 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace server
