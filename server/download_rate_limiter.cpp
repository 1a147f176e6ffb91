/*
 * Limits downloads with token buckets that no timer refills: each is brought up to date from the
 * time elapsed when it is looked up. TryTake refills the client's and the network's bucket under
 * one lock, then takes from both or reports the longer wait.
 */
#include "server/download_rate_limiter.h"

#include <algorithm>
#include <cmath>

#include "server/client_address.h"

namespace server {

namespace {

// Past this many remembered clients (or networks), the idle ones are dropped before a new one
// is added.
constexpr std::size_t kPruneAbove = 4096;
// What a bucket that never refills tells its client to wait.
constexpr int kNeverSeconds = 3600;

}  // namespace

DownloadRateLimiter::DownloadRateLimiter(Budget perClient, Budget perNetwork)
    : perClient_(perClient), perNetwork_(perNetwork) {}

DownloadRateLimiter::Bucket& DownloadRateLimiter::BucketAt(Buckets& buckets, const std::string& key,
                                                           const Budget& budget,
                                                           Clock::time_point now) {
    const auto filled = [&](const Bucket& bucket) {
        const double seconds = std::chrono::duration<double>(now - bucket.updated).count();
        // A `now` older than the last update, possible when threads reach the lock out of order,
        // adds nothing.
        return std::min(budget.burst, bucket.tokens + std::max(0.0, seconds) * budget.rate);
    };
    auto found = buckets.find(key);
    if (found == buckets.end()) {
        if (buckets.size() >= kPruneAbove) {
            // A full bucket equals the new one its client would get, so forgetting it changes no
            // answer.
            std::erase_if(buckets,
                          [&](const auto& item) { return filled(item.second) >= budget.burst; });
        }
        found = buckets.emplace(key, Bucket{budget.burst, now}).first;
    }
    Bucket& bucket = found->second;
    bucket.tokens = filled(bucket);
    bucket.updated = now;
    return bucket;
}

int DownloadRateLimiter::SecondsToOneToken(const Bucket& bucket, const Budget& budget) {
    if (bucket.tokens >= 1.0) {
        return 0;
    }
    if (budget.rate <= 0) {
        return kNeverSeconds;
    }
    // Rounded up so that the token is there after the wait: 0.25 tokens at 0.5 a second lack 0.75,
    // which takes 1.5 seconds, told as 2.
    return std::max(1, static_cast<int>(std::ceil((1.0 - bucket.tokens) / budget.rate)));
}

std::optional<int> DownloadRateLimiter::TryTake(const std::string& address, Clock::time_point now) {
    const std::string clientKey = ClientAddress::Key(address);
    const std::string networkKey = ClientAddress::NetworkKey(address);
    std::lock_guard lock(mutex_);
    Bucket& client = BucketAt(clients_, clientKey, perClient_, now);
    Bucket& network = BucketAt(networks_, networkKey, perNetwork_, now);
    const int wait =
        std::max(SecondsToOneToken(client, perClient_), SecondsToOneToken(network, perNetwork_));
    if (wait > 0) {
        return std::min(wait, kNeverSeconds);
    }
    // No wait means both hold at least one token, so neither falls below zero.
    client.tokens -= 1.0;
    network.tokens -= 1.0;
    return std::nullopt;
}

}  // namespace server
