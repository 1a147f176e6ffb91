#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

class VerifierProcess;

// A fixed number of long-lived verifier processes (brimtol-verifier --serve) that play replays
// for the service, and a bounded queue of replays waiting for one. A replay that finds every
// process busy and the queue full is refused at once, so at most `verifiers + queue` callers
// ever wait here. Each replay has a wall deadline; a process that passes it, ends, or answers
// what is no answer is killed and a fresh one started for the next replay. Processes start at
// the first need (or Start); one that cannot start is tried again a second later. Thread-safe.
class VerifierPool {
  public:
    using Clock = std::chrono::steady_clock;

    struct Settings {
        std::filesystem::path program;
        std::size_t verifiers = 1;
        // Replays that may wait beyond those being played.
        std::size_t queue = 2;
        // What each process refuses to play: longer replays, and those that take more CPU time.
        std::int64_t maxFrames = 36000;
        std::int64_t maxCpuMs = 2000;
    };

    // What the verifier plays replays on.
    struct Identity {
        std::uint32_t rulesVersion = 0;
        // 16 lower-case hex digits.
        std::string levelTable;

        bool operator==(const Identity&) const = default;
    };

    struct Verdict {
        enum class Kind {
            // The replay was played: `result`, `level` and `frames` say how it went.
            Played,
            // The verifier would not play it: `message` says why (its own line).
            Refused,
            // No process could take it: the queue is full or none can run; `message` says which.
            Busy,
            // The process played it past the deadline.
            TimedOut,
            // The process ended while playing it, or garbled its answer; `message` says which.
            Lost,
        };
        Kind kind = Kind::Busy;
        std::string result{};
        std::int32_t level = 0;
        std::int64_t frames = 0;
        std::string message{};
    };

    // brimtol-verifier in the folder of the running program.
    static std::filesystem::path DefaultProgram();
    // The processors this process may run on (its affinity), at most `most`; at least 1.
    static std::size_t UsableProcessors(std::size_t most);
    // Runs `program --identity`. Throws VerifierFailure naming the program when it cannot run or
    // answers what is no identity.
    static Identity ReadIdentity(const std::filesystem::path& program);

    explicit VerifierPool(Settings settings);
    // Kills the processes.
    ~VerifierPool();
    VerifierPool(const VerifierPool&) = delete;
    VerifierPool& operator=(const VerifierPool&) = delete;

    // Reads the verifier's identity and starts the processes, so the first replay need not wait
    // for them. Nothing when the verifier cannot run, said once on stderr (until it runs again).
    std::optional<Identity> Start();
    // The identity, read at the first call (again every few seconds while it cannot be read).
    std::optional<Identity> CurrentIdentity();
    // Plays `replay` (either form, at most ReplayCodec::kMaxTextBytes) on a free process,
    // waiting in the queue when there is room.
    Verdict Verify(std::string_view replay);
    // How long one replay may take: 4 times the CPU cap and a second.
    Clock::duration Deadline() const;

  private:
    struct Slot {
        std::unique_ptr<VerifierProcess> process;
    };

    Slot* Take();
    void GiveBack(Slot* slot);
    // Starts the slot's process when it has none; false when none can start now.
    bool EnsureProcess(Slot& slot);
    Verdict Play(Slot& slot, const std::string& request);
    void SayOnce(bool& said, const std::string& message);

    Settings settings_;
    std::vector<Slot> slots_;

    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<Slot*> idle_;
    std::size_t waiting_ = 0;

    std::mutex healthMutex_;
    std::optional<Identity> identity_;
    Clock::time_point identityTried_{};
    Clock::time_point startFailed_{};
    bool saidCannotRun_ = false;
};

}  // namespace server
