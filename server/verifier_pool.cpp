/*
 * Plays replays in a fixed number of verifier processes and turns their JSON lines into verdicts.
 * Verify borrows a slot through Take, Play sends the replay to the slot's process, starting one if
 * needed, and GiveBack wakes a waiting caller. mutex_ guards the idle slots and the count of
 * waiters; healthMutex_ guards the cached identity, the time of the last failed start and whether
 * trouble was reported. Neither is held while a verifier starts or plays, and a slot belongs to
 * one caller from Take to GiveBack.
 */
#include "server/verifier_pool.h"

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "replay/replay_codec.h"
#include "server/verifier_failure.h"
#include "server/verifier_process.h"

namespace server {

namespace {

using Verdict = VerifierPool::Verdict;

// A sanitizer's shadow memory takes terabytes of address space: a sanitizer build's verifier,
// built the same way, cannot start under the cap.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::uint64_t kAddressSpace = 0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr std::uint64_t kAddressSpace = 0;
#else
constexpr std::uint64_t kAddressSpace = std::uint64_t{1} << 30;
#endif
#else
// 2^30 bytes, or 1 GiB, for each verifier process.
constexpr std::uint64_t kAddressSpace = std::uint64_t{1} << 30;
#endif

constexpr auto kIdentityPatience = std::chrono::seconds(5);
// How long after a failed start the verifier is tried again, and its identity read again.
constexpr auto kStartRetry = std::chrono::seconds(1);
constexpr auto kIdentityRetry = std::chrono::seconds(5);
constexpr std::size_t kMostMessageBytes = 200;

// A verifier's line as it may go into an answer and the log: printable ASCII, cut short.
std::string OneLine(std::string_view text) {
    std::string line;
    for (const char c : text.substr(0, kMostMessageBytes)) {
        line += c >= 0x20 && c < 0x7f ? c : '?';
    }
    return line;
}

// Upper-case digits are refused because the table is later compared as text with one printed in
// lower case; they would never match.
bool IsHexDigits(const std::string& text, std::size_t count) {
    return text.size() == count && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// Reads a JSON integer if it fits Number and leaves `into` alone otherwise. For a 32-bit signed
// Number, 3000000000 is above 2147483647 and refused, not wrapped; 1.0 is refused as well, since
// it is not an integer in JSON's parsed form.
template <class Number>
bool ReadInteger(const nlohmann::json& value, Number& into) {
    if (!value.is_number_integer()) {
        return false;
    }
    const auto wide = value.get<std::int64_t>();
    if (wide < std::numeric_limits<Number>::min() ||
        (wide > 0 && static_cast<std::uint64_t>(wide) > std::numeric_limits<Number>::max())) {
        return false;
    }
    into = static_cast<Number>(wide);
    return true;
}

// The verifier's answer to a replay, or nothing when the line is no answer.
std::optional<Verdict> ReadVerdict(const std::string& line) {
    const nlohmann::json answer = nlohmann::json::parse(line, nullptr, false);
    if (!answer.is_object()) {
        return std::nullopt;
    }
    if (answer.size() == 1 && answer.contains("error") && answer["error"].is_string()) {
        return Verdict{.kind = Verdict::Kind::Refused,
                       .message = OneLine(answer["error"].get<std::string>())};
    }
    Verdict verdict{.kind = Verdict::Kind::Played};
    // The size of 4 with four names present rules out further members. Each contains comes before
    // its [] because the object is const, and [] on a const object needs the member to exist.
    const bool read = answer.size() == 4 && answer.contains("result") &&
                      answer["result"].is_string() && answer.contains("level") &&
                      ReadInteger(answer["level"], verdict.level) && answer.contains("frames") &&
                      ReadInteger(answer["frames"], verdict.frames) && verdict.frames >= 0 &&
                      answer.contains("seconds") && answer["seconds"].is_number();
    if (!read) {
        return std::nullopt;
    }
    verdict.result = answer["result"].get<std::string>();
    if (verdict.result != "completed" && verdict.result != "failed" &&
        verdict.result != "running") {
        return std::nullopt;
    }
    return verdict;
}

// The protocol's request: a 4-byte big-endian length and the bytes.
std::string Request(std::string_view replay) {
    // The shifts put the highest byte first: 300 bytes is 0x12C, sent as 0, 0, 1, 44.
    const auto size = static_cast<std::uint32_t>(replay.size());
    std::string request = {static_cast<char>(size >> 24), static_cast<char>(size >> 16),
                           static_cast<char>(size >> 8), static_cast<char>(size)};
    request += replay;
    return request;
}

}  // namespace

std::filesystem::path VerifierPool::DefaultProgram() {
    std::error_code error;
    // The link leads to the running executable, so the verifier is looked for in the same folder
    // whatever the working directory is. When the link cannot be read, the bare name is left.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path("brimtol-verifier")
                 : self.parent_path() / "brimtol-verifier";
}

std::size_t VerifierPool::UsableProcessors(std::size_t most) {
    cpu_set_t set;
    CPU_ZERO(&set);
    // Counts the processors this process may run on, which can be fewer than the machine has; a
    // failed call counts as 1. The inner maximum keeps clamp's bounds in order when `most` is 0.
    // With 16 processors and `most` 8 the result is 8.
    const int count = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    return std::clamp<std::size_t>(static_cast<std::size_t>(std::max(count, 1)), 1,
                                   std::max<std::size_t>(most, 1));
}

VerifierPool::Identity VerifierPool::ReadIdentity(const std::filesystem::path& program) {
    VerifierProcess process({program, {"--identity"}, kAddressSpace});
    std::string line;
    // This process is separate from the pool's slots and lives for this one question. An empty
    // request is sent, as the argument already says what is asked.
    const VerifierProcess::Exchange exchange =
        process.Ask({}, Clock::now() + kIdentityPatience, line);
    const std::string asked = program.string() + " --identity";
    if (exchange != VerifierProcess::Exchange::Answered) {
        throw VerifierFailure(asked + ": no answer");
    }
    const nlohmann::json answer = nlohmann::json::parse(line, nullptr, false);
    Identity identity;
    const bool read = answer.is_object() && answer.size() == 2 && answer.contains("rulesVersion") &&
                      ReadInteger(answer["rulesVersion"], identity.rulesVersion) &&
                      answer.contains("levelTable") && answer["levelTable"].is_string() &&
                      IsHexDigits(answer["levelTable"].get<std::string>(), 16);
    if (!read) {
        throw VerifierFailure(asked + ": the answer is no identity");
    }
    identity.levelTable = answer["levelTable"].get<std::string>();
    return identity;
}

VerifierPool::VerifierPool(Settings settings)
    : settings_(std::move(settings)), slots_(std::max<std::size_t>(settings_.verifiers, 1)) {
    for (Slot& slot : slots_) {
        // idle_ points into slots_, so slots_ must not be resized afterwards. No process is
        // started here; Start or a slot's first replay does that.
        idle_.push_back(&slot);
    }
}

VerifierPool::~VerifierPool() = default;

VerifierPool::Clock::duration VerifierPool::Deadline() const {
    // Wall time, kept well above the processor time the verifier is allowed, since it may have to
    // share a processor: 2000 ms of allowed processor time gives 9000 ms.
    return std::chrono::milliseconds(4 * settings_.maxCpuMs + 1000);
}

// The caller holds healthMutex_, which guards the flag passed in.
void VerifierPool::SayOnce(bool& said, const std::string& message) {
    if (!said) {
        said = true;
        std::fprintf(stderr, "leaderboard: %s\n", message.c_str());
    }
}

std::optional<VerifierPool::Identity> VerifierPool::CurrentIdentity() {
    {
        std::lock_guard lock(healthMutex_);
        const Clock::time_point now = Clock::now();
        if (identity_ ||
            (identityTried_ != Clock::time_point{} && now - identityTried_ < kIdentityRetry)) {
            return identity_;
        }
        // Noted before the lock is released, so callers arriving while the verifier is being asked
        // return at once with nothing instead of each starting a process. Once an identity has
        // been read it is kept and not asked for again.
        identityTried_ = now;
    }
    try {
        Identity identity = ReadIdentity(settings_.program);
        std::lock_guard lock(healthMutex_);
        identity_ = std::move(identity);
        return identity_;
    } catch (const VerifierFailure& failure) {
        std::lock_guard lock(healthMutex_);
        SayOnce(saidCannotRun_,
                std::string(failure.what()) + "; replay uploads answer 503 until it runs");
        return std::nullopt;
    }
}

std::optional<VerifierPool::Identity> VerifierPool::Start() {
    std::optional<Identity> identity = CurrentIdentity();
    if (!identity) {
        return identity;
    }
    std::vector<Slot*> warming;
    {
        std::lock_guard lock(mutex_);
        // Taking all idle slots at once lets the processes start without mutex_. Meanwhile Take
        // finds no idle slot, so a replay that arrives now waits, or is turned away when the queue
        // is full.
        warming.swap(idle_);
    }
    for (Slot* slot : warming) {
        // A failure is not fatal: the slot goes back without a process, and Play tries again when
        // a replay needs it.
        EnsureProcess(*slot);
    }
    for (Slot* slot : warming) {
        GiveBack(slot);
    }
    return identity;
}

VerifierPool::Slot* VerifierPool::Take() {
    std::unique_lock lock(mutex_);
    if (idle_.empty()) {
        // The queue bounds the callers held up here. With 2 verifiers and a queue of 3, two
        // replays play, three wait and a sixth gets nullptr, which Verify answers as Busy; a queue
        // of 0 means nobody waits.
        if (waiting_ >= settings_.queue) {
            return nullptr;
        }
        ++waiting_;
        // The condition is checked again after waking, since a new caller may take the returned
        // slot before the woken one has the lock.
        freed_.wait(lock, [this] { return !idle_.empty(); });
        --waiting_;
    }
    // The slot returned last is used first, so under light load the same few processes do the
    // work.
    Slot* slot = idle_.back();
    idle_.pop_back();
    return slot;
}

void VerifierPool::GiveBack(Slot* slot) {
    {
        std::lock_guard lock(mutex_);
        idle_.push_back(slot);
    }
    freed_.notify_one();
}

bool VerifierPool::EnsureProcess(Slot& slot) {
    if (slot.process) {
        return true;
    }
    {
        std::lock_guard lock(healthMutex_);
        // The failure time is shared by all slots: after one failed start, none tries again for a
        // second, and uploads get a quick Busy instead of a failing start each.
        if (startFailed_ != Clock::time_point{} && Clock::now() - startFailed_ < kStartRetry) {
            return false;
        }
    }
    try {
        slot.process = std::make_unique<VerifierProcess>(VerifierProcess::Settings{
            settings_.program,
            {"--serve", "--max-frames", std::to_string(settings_.maxFrames), "--max-cpu-ms",
             std::to_string(settings_.maxCpuMs)},
            kAddressSpace});
    } catch (const VerifierFailure& failure) {
        std::lock_guard lock(healthMutex_);
        startFailed_ = Clock::now();
        SayOnce(saidCannotRun_,
                std::string(failure.what()) + "; replay uploads answer 503 until it runs");
        return false;
    }
    std::lock_guard lock(healthMutex_);
    startFailed_ = {};
    if (saidCannotRun_) {
        // Cleared so that a later failure is reported again. CurrentIdentity sets the same flag,
        // so a start that works also ends trouble it reported.
        saidCannotRun_ = false;
        std::fprintf(stderr, "leaderboard: the verifier %s runs\n",
                     settings_.program.string().c_str());
    }
    return true;
}

VerifierPool::Verdict VerifierPool::Verify(std::string_view replay) {
    // Checked before a slot is taken, so a replay that cannot be right neither waits nor occupies
    // a verifier.
    if (replay.empty() || replay.size() > brimtol::ReplayCodec::kMaxTextBytes) {
        return {.kind = Verdict::Kind::Refused, .message = "not a replay's length"};
    }
    Slot* slot = Take();
    if (slot == nullptr) {
        return {.kind = Verdict::Kind::Busy, .message = "every verifier is busy"};
    }
    Verdict verdict = Play(*slot, Request(replay));
    GiveBack(slot);
    return verdict;
}

VerifierPool::Verdict VerifierPool::Play(Slot& slot, const std::string& request) {
    for (int attempt = 0;; ++attempt) {
        if (!EnsureProcess(slot)) {
            return {.kind = Verdict::Kind::Busy, .message = "no verifier can run"};
        }
        // The deadline is the replay's: starting a process does not count against it.
        const Clock::time_point deadline = Clock::now() + Deadline();
        std::string line;
        const VerifierProcess::Exchange exchange = slot.process->Ask(request, deadline, line);
        if (exchange == VerifierProcess::Exchange::Answered) {
            // An answered line that is no verdict falls through and is treated like a broken
            // exchange. After a real verdict, a refusal included, the process stays in the slot
            // for the next replay.
            if (std::optional<Verdict> verdict = ReadVerdict(line)) {
                return *verdict;
            }
        }
        // Whatever went wrong, the process is of no further use; the next replay gets a new one.
        slot.process.reset();
        // A process that ended while idle never saw this replay: it goes to a fresh one.
        if (exchange == VerifierProcess::Exchange::Gone && attempt == 0) {
            // Allowed once: a replay whose fresh process ends as well is reported as Lost, so one
            // that brings verifiers down cannot keep the slot in this loop.
            continue;
        }
        if (exchange == VerifierProcess::Exchange::TimedOut) {
            return {.kind = Verdict::Kind::TimedOut, .message = "played past its time"};
        }
        return {.kind = Verdict::Kind::Lost,
                .message = exchange == VerifierProcess::Exchange::Answered ||
                                   exchange == VerifierProcess::Exchange::Garbled
                               ? "the verifier's answer was garbled"
                               : "the verifier ended while playing it"};
    }
}

}  // namespace server
