/*
 * Keeps a token bucket per client key and refills it by calculation when it is looked at, so no
 * timer is needed. TryTake holds the mutex throughout, including while ForgetIdle walks the table.
 */
#include "server/upload_rate_limiter.h"

#include <algorithm>
#include <cmath>

#include "server/client_address.h"

namespace server {

namespace {

// Past this many remembered clients, the idle ones are dropped before a new one is added.
constexpr std::size_t kPruneAbove = 4096;

}  // namespace

UploadRateLimiter::UploadRateLimiter(double burst, double rate) : burst_(burst), rate_(rate) {}

double UploadRateLimiter::TokensAt(const Bucket& bucket, Clock::time_point now) const {
    const double seconds = std::chrono::duration<double>(now - bucket.updated).count();
    // A `now` earlier than the last update adds nothing rather than draining the bucket.
    return std::min(burst_, bucket.tokens + std::max(0.0, seconds) * rate_);
}

void UploadRateLimiter::ForgetIdle(Clock::time_point now) {
    // A full bucket equals a newly made one, so forgetting it changes no client's allowance.
    std::erase_if(buckets_, [&](const auto& item) { return TokensAt(item.second, now) >= burst_; });
}

bool UploadRateLimiter::TryTake(const std::string& address, Clock::time_point now) {
    const std::string key = ClientAddress::Key(address);
    std::lock_guard lock(mutex_);
    auto found = buckets_.find(key);
    if (found == buckets_.end()) {
        if (buckets_.size() >= kPruneAbove) {
            ForgetIdle(now);
        }
        found = buckets_.emplace(key, Bucket{burst_, now}).first;
    }
    Bucket& bucket = found->second;
    // The refill is stored even on refusal: at 0.5 tokens a second, 0.4 becomes 0.9 after one
    // second and 1.4 after two.
    bucket.tokens = TokensAt(bucket, now);
    bucket.updated = now;
    if (bucket.tokens < 1.0) {
        return false;
    }
    bucket.tokens -= 1.0;
    return true;
}

int UploadRateLimiter::RetryAfterSeconds() const {
    // A rate of 0.3 gives ceil(3.33) = 4 seconds; without refill a fixed 3600 is returned.
    return rate_ > 0 ? std::max(1, static_cast<int>(std::ceil(1.0 / rate_))) : 3600;
}

}  // namespace server
