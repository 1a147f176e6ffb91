#include "server/upload_rate_limiter.h"

#include <algorithm>
#include <cmath>

#include "server/client_address.h"

namespace server {

namespace {

// Past this many remembered clients, the idle ones are dropped before a new one is added.
constexpr std::size_t kPruneAbove = 4096;

}  // namespace

UploadRateLimiter::UploadRateLimiter(double burst, double rate) : burst(burst), rate(rate) {}

double UploadRateLimiter::TokensAt(const Bucket& bucket, Clock::time_point now) const {
    const double seconds = std::chrono::duration<double>(now - bucket.updated).count();
    return std::min(burst, bucket.tokens + std::max(0.0, seconds) * rate);
}

void UploadRateLimiter::ForgetIdle(Clock::time_point now) {
    std::erase_if(buckets, [&](const auto& item) { return TokensAt(item.second, now) >= burst; });
}

bool UploadRateLimiter::TryTake(const std::string& address, Clock::time_point now) {
    const std::string key = ClientAddress::Key(address);
    std::lock_guard lock(mutex);
    auto found = buckets.find(key);
    if (found == buckets.end()) {
        if (buckets.size() >= kPruneAbove) {
            ForgetIdle(now);
        }
        found = buckets.emplace(key, Bucket{burst, now}).first;
    }
    Bucket& bucket = found->second;
    bucket.tokens = TokensAt(bucket, now);
    bucket.updated = now;
    if (bucket.tokens < 1.0) {
        return false;
    }
    bucket.tokens -= 1.0;
    return true;
}

int UploadRateLimiter::RetryAfterSeconds() const {
    return rate > 0 ? std::max(1, static_cast<int>(std::ceil(1.0 / rate))) : 3600;
}

}  // namespace server
