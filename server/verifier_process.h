#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace server {

// One child process of the verifier program: its standard input and output are pipes to this
// process, its standard error /dev/null, and it holds no other descriptor of ours. It runs with
// no core dumps and, when asked, a cap on its address space. Not thread-safe; one caller at a
// time.
class VerifierProcess {
  public:
    using Clock = std::chrono::steady_clock;

    struct Settings {
        std::filesystem::path program;
        std::vector<std::string> args;
        // RLIMIT_AS of the child in bytes; 0 for none.
        std::uint64_t addressSpace = 0;
    };

    enum class Exchange {
        // One line came back, in `line`.
        Answered,
        // The request could not be written: the child had ended before it came.
        Gone,
        // The child ended, or closed its output, before it answered.
        Ended,
        // No whole line came before the deadline.
        TimedOut,
        // More than one line, or a line too long to be an answer.
        Garbled,
    };

    // Starts the program. Throws VerifierFailure naming the program and why when it cannot be
    // started (missing, not executable, no processes left).
    explicit VerifierProcess(const Settings& settings);
    // Kills the child, if it still runs, and reaps it.
    ~VerifierProcess();
    VerifierProcess(const VerifierProcess&) = delete;
    VerifierProcess& operator=(const VerifierProcess&) = delete;

    // Writes `request` (nothing when empty) and reads the one line that answers it, without its
    // line break, waiting until `deadline` at most. After anything but Answered the child is of
    // no further use.
    Exchange Ask(std::string_view request, Clock::time_point deadline, std::string& line);

    pid_t Pid() const { return pid_; }

  private:
    bool WriteAll(std::string_view bytes, Clock::time_point deadline);

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string received_;
};

}  // namespace server
