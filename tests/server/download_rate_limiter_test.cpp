#include "server/download_rate_limiter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

namespace server {
namespace {

using namespace std::chrono_literals;
using Clock = DownloadRateLimiter::Clock;

int Takes(DownloadRateLimiter& limiter, const std::string& address, Clock::time_point at,
          int tries) {
    int taken = 0;
    for (int i = 0; i < tries; ++i) {
        taken += limiter.TryTake(address, at) ? 0 : 1;
    }
    return taken;
}

// A client is an IPv4 address or an IPv6 /64; its network an IPv4 /24 or an IPv6 /48, whose
// clients share the network's larger bucket.
TEST(DownloadRateLimiterTest, ClientsAndTheirNetworksHaveBucketsOfTheirOwn) {
    DownloadRateLimiter limiter({.burst = 2, .rate = 0}, {.burst = 3, .rate = 0});
    const auto now = Clock::time_point{} + 1h;
    const struct {
        const char* address;
        int tries;
        int taken;
    } steps[] = {
        {"10.0.0.1", 3, 2},
        {"::ffff:10.0.0.1", 1, 0},  // the same client through an IPv6 socket
        {"10.0.0.2", 3, 1},         // its own bucket has two, its network one left
        {"10.0.0.3", 1, 0},
        {"10.0.1.1", 3, 2},  // another /24
        {"2001:db8:1:2::1", 1, 1},
        {"2001:db8:1:2:ffff::9", 3, 1},  // the same /64
        {"2001:db8:1:3::1", 3, 1},       // another /64 of the same /48
        {"2001:db8:2:3::1", 3, 2},       // another /48
    };
    for (const auto& step : steps) {
        EXPECT_EQ(Takes(limiter, step.address, now, step.tries), step.taken) << step.address;
    }
}

TEST(DownloadRateLimiterTest, BucketsRefillAndSayHowLongToWait) {
    DownloadRateLimiter limiter({.burst = 2, .rate = 0.5}, {.burst = 100, .rate = 100});
    const auto start = Clock::time_point{} + 1h;
    EXPECT_EQ(Takes(limiter, "10.0.0.1", start, 3), 2);
    EXPECT_EQ(limiter.TryTake("10.0.0.1", start), std::optional<int>(2));
    EXPECT_EQ(limiter.TryTake("10.0.0.1", start + 1500ms), std::optional<int>(1));
    EXPECT_EQ(limiter.TryTake("10.0.0.1", start + 2s), std::nullopt);
    // A long pause fills the bucket, but never beyond the burst.
    EXPECT_EQ(Takes(limiter, "10.0.0.1", start + 1h, 5), 2);
    // An empty network bucket says its own wait, and a refused download takes nothing.
    DownloadRateLimiter networks({.burst = 10, .rate = 10}, {.burst = 1, .rate = 0.25});
    EXPECT_EQ(networks.TryTake("10.0.0.1", start), std::nullopt);
    EXPECT_EQ(networks.TryTake("10.0.0.2", start), std::optional<int>(4));
    EXPECT_EQ(Takes(networks, "10.0.0.1", start + 4s, 3), 1);
}

}  // namespace
}  // namespace server
