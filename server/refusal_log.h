#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

namespace server {

// Refused requests, counted by status and said in one line on stderr per interval: a client
// refused thousands of times a second costs the log a line every few seconds, not one a request,
// and an operator still learns within an interval that, and how, requests are refused. The line
// comes an interval after the first refusal it counts; nothing is written while none come.
// Thread-safe.
class RefusalLog {
  public:
    explicit RefusalLog(std::chrono::milliseconds interval);
    // Says what is still counted, then stops.
    ~RefusalLog();
    RefusalLog(const RefusalLog&) = delete;
    RefusalLog& operator=(const RefusalLog&) = delete;

    void Count(int status);

  private:
    void Run();
    // Writes the line of what was counted and starts counting afresh.
    void Say(std::unique_lock<std::mutex>& lock);

    std::chrono::milliseconds interval_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<int, std::uint64_t> counts_;
    std::chrono::steady_clock::time_point firstCounted_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace server
