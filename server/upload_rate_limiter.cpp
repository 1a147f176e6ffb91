#include "server/upload_rate_limiter.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace server {

namespace {

// Past this many remembered clients, the idle ones are dropped before a new one is added.
constexpr std::size_t kPruneAbove = 4096;

// The key of a client's bucket: its IPv4 address as written (also when mapped into IPv6), or
// the first 64 bits of its IPv6 address, marked so the two kinds never collide.
std::string ClientKey(const std::string& address) {
    std::array<unsigned char, 16> ipv6{};
    if (address.find(':') == std::string::npos ||
        inet_pton(AF_INET6, address.c_str(), &ipv6) != 1) {
        return address;
    }
    const bool mappedIpv4 =
        std::all_of(ipv6.begin(), ipv6.begin() + 10, [](auto b) { return b == 0; }) &&
        ipv6[10] == 0xff && ipv6[11] == 0xff;
    if (mappedIpv4) {
        return std::to_string(ipv6[12]) + "." + std::to_string(ipv6[13]) + "." +
               std::to_string(ipv6[14]) + "." + std::to_string(ipv6[15]);
    }
    return "v6:" + std::string(ipv6.begin(), ipv6.begin() + 8);
}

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
    const std::string key = ClientKey(address);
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
