/*
 * Starts a child program on a pair of pipes and trades one request for one line of answer under a
 * deadline. The constructor builds everything the child needs before it forks, and a third pipe
 * carries the errno of a failed start back, so that it surfaces as an exception. Ask then sends
 * through WriteAll and collects the answer in received_; both try the pipe first and wait in Ready
 * only when it would block. An unmet exchange is only reported: killing and reaping the child is
 * left to the destructor.
 */
#include "server/verifier_process.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "server/sigpipe_held.h"
#include "server/verifier_failure.h"

namespace server {

namespace {

// An answer is one short line of JSON; anything longer is no answer.
constexpr std::size_t kMostLineBytes = 4096;

int MillisecondsUntil(VerifierProcess::Clock::time_point deadline) {
    // Rounded up, so that 0.4 ms left polls for 1 ms; rounded down it would poll for 0 and report
    // a timeout before the deadline.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - VerifierProcess::Clock::now());
    return static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 60'000));
}

// Waits until `fd` is ready for `events` or the deadline passes; true when it is ready (or
// failed, which the next read or write tells).
bool Ready(int fd, short events, VerifierProcess::Clock::time_point deadline) {
    for (;;) {
        pollfd watched{fd, events, 0};
        const int count = poll(&watched, 1, MillisecondsUntil(deadline));
        if (count > 0) {
            return true;
        }
        // A signal restarts the wait with the time left worked out afresh, so interruptions do not
        // push the deadline back.
        if (count == 0 || errno != EINTR) {
            return count != 0;
        }
    }
}

// In the child, between fork and exec: only async-signal-safe calls, nothing allocated.
[[noreturn]] void BecomeVerifier(const char* program, char* const* argv, int input, int output,
                                 int failure, std::uint64_t addressSpace) {
    // The signal mask and ignored signals survive exec, so whatever the forking thread had
    // blocked, or the service ignores for SIGPIPE, would otherwise carry over into the verifier.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &standard, nullptr);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    if (addressSpace > 0) {
        const rlimit space{addressSpace, addressSpace};
        setrlimit(RLIMIT_AS, &space);
    }
    const int nothing = open("/dev/null", O_WRONLY);
    // The copies dup2 makes lack the close-on-exec flag, so these three outlive the exec while the
    // pipe ends they came from do not. A failed open leaves -1 in `nothing`, which fails here and
    // is reported too.
    if (dup2(input, STDIN_FILENO) < 0 || dup2(output, STDOUT_FILENO) < 0 ||
        dup2(nothing, STDERR_FILENO) < 0) {
        const int error = errno;
        [[maybe_unused]] const ssize_t written = write(failure, &error, sizeof error);
        _exit(127);
    }
    // Every other descriptor closes at exec, whatever flags it was opened with; the failure pipe
    // among them, which tells the parent the exec happened.
    if (close_range(3, ~0u, CLOSE_RANGE_CLOEXEC) != 0) {
        // Closes the rest at once but spares the failure pipe, still needed to report a failed
        // exec: with `failure` at 8, it closes 3 to 7 and then 9 upwards.
        close_range(3, static_cast<unsigned>(failure) - 1, 0);
        close_range(static_cast<unsigned>(failure) + 1, ~0u, 0);
    }
    execv(program, argv);
    const int error = errno;
    [[maybe_unused]] const ssize_t written = write(failure, &error, sizeof error);
    _exit(127);
}

void CloseAll(std::initializer_list<int> fds) {
    for (const int fd : fds) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

}  // namespace

VerifierProcess::VerifierProcess(const Settings& settings) {
    const std::string program = settings.program.string();
    std::vector<std::string> args = {program};
    args.insert(args.end(), settings.args.begin(), settings.args.end());
    std::vector<char*> argv;
    // Pointers are taken only once `args` is complete, since a growing vector would move its
    // strings and leave them dangling.
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    int input[2] = {-1, -1};
    int output[2] = {-1, -1};
    int failure[2] = {-1, -1};
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0 ||
        pipe2(failure, O_CLOEXEC) != 0) {
        const int error = errno;
        CloseAll({input[0], input[1], output[0], output[1], failure[0], failure[1]});
        throw VerifierFailure("cannot run " + program + ": " + std::strerror(error));
    }
    pid_ = fork();
    if (pid_ == 0) {
        BecomeVerifier(program.c_str(), argv.data(), input[0], output[1], failure[1],
                       settings.addressSpace);
    }
    const int forkError = errno;
    // The child's ends must close here: while this process held failure[1] or output[1], reading
    // those pipes would never reach their end, even with the child gone.
    CloseAll({input[0], output[1], failure[1]});
    input_ = input[1];
    output_ = output[0];
    int execError = 0;
    ssize_t told = -1;
    if (pid_ > 0) {
        // Blocks until the child execs, which closes the pipe and gives 0, or sends its errno.
        while ((told = read(failure[0], &execError, sizeof execError)) < 0 && errno == EINTR) {
        }
    }
    close(failure[0]);
    if (pid_ < 0 || told > 0) {
        const int error = pid_ < 0 ? forkError : execError;
        if (pid_ > 0) {
            // The destructor does not run when a constructor throws, so the child is reaped and
            // the pipes closed here.
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        CloseAll({input_, output_});
        throw VerifierFailure("cannot run " + program + ": " + std::strerror(error));
    }
    // Even a pipe that polls as writable can block a write larger than its free space, which would
    // overrun the deadline.
    fcntl(output_, F_SETFL, fcntl(output_, F_GETFL) | O_NONBLOCK);
    fcntl(input_, F_SETFL, fcntl(input_, F_GETFL) | O_NONBLOCK);
}

VerifierProcess::~VerifierProcess() {
    CloseAll({input_, output_});
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

bool VerifierProcess::WriteAll(std::string_view bytes, Clock::time_point deadline) {
    // A child that ended closed its end of the pipe: the write fails with EPIPE, not a signal
    // that ends the service.
    const SigpipeHeld held;
    while (!bytes.empty()) {
        const ssize_t count = write(input_, bytes.data(), bytes.size());
        if (count > 0) {
            // A pipe may take only part: of 100,000 bytes, a first write of 65,536 leaves 34,464
            // for the next round.
            bytes.remove_prefix(static_cast<std::size_t>(count));
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else if (count < 0 && errno == EAGAIN && Clock::now() < deadline &&
                   Ready(input_, POLLOUT, deadline)) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

VerifierProcess::Exchange VerifierProcess::Ask(std::string_view request, Clock::time_point deadline,
                                               std::string& line) {
    received_.clear();
    if (!request.empty() && !WriteAll(request, deadline)) {
        // WriteAll does not say why it failed, so the clock decides.
        return Clock::now() < deadline ? Exchange::Gone : Exchange::TimedOut;
    }
    char chunk[1024];
    for (;;) {
        const std::size_t end = received_.find('\n');
        if (end != std::string::npos) {
            if (end + 1 != received_.size()) {
                return Exchange::Garbled;
            }
            line = received_.substr(0, end);
            return Exchange::Answered;
        }
        // Checked between reads, so the buffer ends at 5,120 bytes at most: 4,096 still passes and
        // one more chunk adds up to 1,024.
        if (received_.size() > kMostLineBytes) {
            return Exchange::Garbled;
        }
        const ssize_t count = read(output_, chunk, sizeof chunk);
        if (count > 0) {
            received_.append(chunk, static_cast<std::size_t>(count));
        } else if (count == 0) {
            return Exchange::Ended;
        } else if (errno == EINTR) {
            continue;
        } else if (errno != EAGAIN) {
            return Exchange::Ended;
        } else if (Clock::now() >= deadline || !Ready(output_, POLLIN, deadline)) {
            return Exchange::TimedOut;
        }
    }
}

}  // namespace server
