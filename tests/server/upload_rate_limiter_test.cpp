#include "server/upload_rate_limiter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace server {
namespace {

using namespace std::chrono_literals;

int Takes(UploadRateLimiter& limiter, const std::string& address,
          UploadRateLimiter::Clock::time_point at, int tries) {
    int taken = 0;
    for (int i = 0; i < tries; ++i) {
        taken += limiter.TryTake(address, at) ? 1 : 0;
    }
    return taken;
}

TEST(UploadRateLimiterTest, BurstThenRefillUpToTheBurst) {
    UploadRateLimiter limiter(3, 2);
    const auto start = UploadRateLimiter::Clock::time_point{} + 1h;
    EXPECT_EQ(Takes(limiter, "10.0.0.1", start, 5), 3);
    EXPECT_EQ(Takes(limiter, "10.0.0.1", start + 499ms, 5), 0);
    EXPECT_EQ(Takes(limiter, "10.0.0.1", start + 500ms, 5), 1);
    // A long pause fills the bucket, but never beyond the burst.
    EXPECT_EQ(Takes(limiter, "10.0.0.1", start + 1h, 10), 3);
}

TEST(UploadRateLimiterTest, ClientsHaveBucketsOfTheirOwn) {
    UploadRateLimiter limiter(2, 0);
    const auto now = UploadRateLimiter::Clock::time_point{} + 1h;
    EXPECT_EQ(Takes(limiter, "10.0.0.1", now, 3), 2);
    EXPECT_EQ(Takes(limiter, "10.0.0.2", now, 3), 2);
    // One IPv6 /64 network is one client, whatever addresses it uses within it.
    EXPECT_EQ(Takes(limiter, "2001:db8:1:2::1", now, 1), 1);
    EXPECT_EQ(Takes(limiter, "2001:db8:1:2:ffff::9", now, 3), 1);
    EXPECT_EQ(Takes(limiter, "2001:db8:1:3::1", now, 3), 2);
    // IPv4 clients reaching an IPv6 socket are the same clients, each with its own bucket.
    EXPECT_EQ(Takes(limiter, "::ffff:10.0.0.1", now, 3), 0);
    EXPECT_EQ(Takes(limiter, "::ffff:10.0.0.3", now, 3), 2);
    EXPECT_EQ(Takes(limiter, "::ffff:10.0.0.4", now, 3), 2);
}

TEST(UploadRateLimiterTest, RetryAfterIsTheTimeForOneToken) {
    EXPECT_EQ(UploadRateLimiter(20, 10).RetryAfterSeconds(), 1);
    EXPECT_EQ(UploadRateLimiter(20, 0.25).RetryAfterSeconds(), 4);
    EXPECT_EQ(UploadRateLimiter(20, 0.3).RetryAfterSeconds(), 4);
}

}  // namespace
}  // namespace server
