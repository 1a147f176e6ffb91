/*
 * Gathers counts under one mutex and has a background thread turn them into a line. Count wakes
 * the thread only for the first refusal of a batch, which sets the batch's deadline; Run sleeps
 * until that deadline or the stop, and Say empties the counts so that the next refusal opens a new
 * batch. The destructor sets the stop flag, wakes the thread and joins it.
 */
#include "server/refusal_log.h"

#include <cstdio>
#include <string>

namespace server {

RefusalLog::RefusalLog(std::chrono::milliseconds interval)
    : interval_(interval), thread_([this] { Run(); }) {}

RefusalLog::~RefusalLog() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void RefusalLog::Count(int status) {
    std::lock_guard lock(mutex_);
    if (counts_.empty()) {
        firstCounted_ = std::chrono::steady_clock::now();
        changed_.notify_all();
    }
    ++counts_[status];
}

void RefusalLog::Run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (counts_.empty()) {
            // A wake-up without cause does no harm: the loop looks at the flag and the counts
            // again.
            changed_.wait(lock);
        } else if (!changed_.wait_until(lock, firstCounted_ + interval_,
                                        [this] { return stopping_; })) {
            Say(lock);
        }
    }
    if (!counts_.empty()) {
        Say(lock);
    }
}

void RefusalLog::Say(std::unique_lock<std::mutex>& lock) {
    std::uint64_t total = 0;
    std::string byStatus;
    for (const auto& [status, count] : counts_) {
        total += count;
        byStatus += (byStatus.empty() ? "" : ", ") + std::to_string(count) + " answered " +
                    std::to_string(status);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - firstCounted_).count();
    counts_.clear();
    // A slow stderr must not hold up Count. The counts are already cleared, so refusals that
    // arrive during the write belong to the next batch.
    lock.unlock();
    char span[32];
    std::snprintf(span, sizeof span, "%.1f s", seconds);
    const std::string line = "leaderboard: " + std::to_string(total) +
                             (total == 1 ? " request" : " requests") + " refused in " + span +
                             ": " + byStatus + "\n";
    // One write, so that the line never interleaves with a request's line.
    std::fwrite(line.data(), 1, line.size(), stderr);
    lock.lock();
}

}  // namespace server
