#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace server {

// Downloads allowed per client and per network of clients: a token bucket for each client (as
// ClientAddress::Key tells them apart: an IPv4 address, an IPv6 /64) and a larger one for each
// network (ClientAddress::NetworkKey: an IPv4 /24, an IPv6 /48), so that neither one address nor
// the many addresses of one network can drain the service's bandwidth. Each bucket holds at most
// its burst and gains its rate a second; a download takes one token from both, or none.
// Thread-safe.
class DownloadRateLimiter {
  public:
    using Clock = std::chrono::steady_clock;

    struct Budget {
        double burst = 0;
        double rate = 0;
    };

    DownloadRateLimiter(Budget perClient, Budget perNetwork);

    // Takes a token from the client's and the network's buckets at `now`; when either holds less
    // than one, takes nothing and returns the whole seconds until both may give one (at least 1).
    std::optional<int> TryTake(const std::string& address, Clock::time_point now);

  private:
    struct Bucket {
        double tokens = 0;
        Clock::time_point updated;
    };
    using Buckets = std::unordered_map<std::string, Bucket>;

    // The bucket of `key` brought up to `now`; buckets that filled up again are forgotten first
    // when the table is large, so it only holds recent clients.
    static Bucket& BucketAt(Buckets& buckets, const std::string& key, const Budget& budget,
                            Clock::time_point now);
    static int SecondsToOneToken(const Bucket& bucket, const Budget& budget);

    Budget perClient_;
    Budget perNetwork_;
    std::mutex mutex_;
    Buckets clients_;
    Buckets networks_;
};

}  // namespace server
