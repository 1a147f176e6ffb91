#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

// Uploads allowed per client address: a token bucket per address that holds at most `burst`
// tokens and gains `rate` tokens a second; each upload takes one. Clients are told apart as
// ClientAddress does (IPv6 ones per /64 network). Thread-safe.
class UploadRateLimiter {
  public:
    using Clock = std::chrono::steady_clock;

    UploadRateLimiter(double burst, double rate);

    // Takes a token from the bucket of `address` at `now`; false, taking nothing, when the
    // bucket holds less than one.
    bool TryTake(const std::string& address, Clock::time_point now);
    // Whole seconds a client with an empty bucket should wait for its next token (at least 1).
    int RetryAfterSeconds() const;

  private:
    struct Bucket {
        double tokens = 0;
        Clock::time_point updated;
    };

    // Forgets buckets that have filled up again, so the table only holds recent clients.
    void ForgetIdle(Clock::time_point now);
    double TokensAt(const Bucket& bucket, Clock::time_point now) const;

    double burst_;
    double rate_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace server
