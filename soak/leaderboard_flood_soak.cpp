// Load test of the leaderboard service under a crowd that holds its connections: while slow
// clients (a header byte every 3 s) and idle ones (connected, silent) stay connected, a
// well-behaved client asks for the probe, the board and an upload in turn, each on a new
// connection, and its latency is measured. Runs the real program on 127.0.0.1 and prints one
// summary line; exits 1 when a request failed, the p99 is above the bound or the service did not
// stop cleanly.
//   leaderboard_flood_soak [--slow N] [--idle N] [--seconds S] [--p99-ms MS] [--service PROGRAM]
#include <httplib.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "soak/leaderboard_process.h"
#include "soak/scratch_dir.h"
#include "soak/slow_clients.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Settings {
    std::size_t slow = 500;
    std::size_t idle = 2000;
    double seconds = 20;
    double p99BoundMs = 50;
    std::string service = BRIMTOL_LEADERBOARD_BINARY;
};

Settings ParseSettings(int argc, char** argv) {
    Settings settings;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view option = argv[i];
        const char* value = argv[i + 1];
        if (option == "--slow") {
            settings.slow = std::strtoul(value, nullptr, 10);
        } else if (option == "--idle") {
            settings.idle = std::strtoul(value, nullptr, 10);
        } else if (option == "--seconds") {
            settings.seconds = std::max(1.0, std::atof(value));
        } else if (option == "--p99-ms") {
            settings.p99BoundMs = std::atof(value);
        } else if (option == "--service") {
            settings.service = value;
        }
    }
    return settings;
}

// The crowd and the service both hold a descriptor per connection.
void RaiseFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

double Percentile(const std::vector<double>& sorted, double fraction) {
    if (sorted.empty()) {
        return 0;
    }
    return sorted[static_cast<std::size_t>(fraction * static_cast<double>(sorted.size() - 1))];
}

struct Latencies {
    std::vector<double> ms;
    int failures = 0;
};

// What a game does now and then: probe, read the board, upload; each time on a new connection,
// with a patience of 5 s. A request that fails counts with the time it took to fail.
Latencies RunWellBehavedClient(int port, const soak::LeaderboardProcess& board, double seconds) {
    const std::string targets[] = {
        "/health",
        "/lb/" + board.PublicCode() + "/pipe",
        "/lb/" + board.PrivateCode() + "/add-pipe/Steady/",
    };
    Latencies result;
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    for (int i = 0; Clock::now() < end; ++i) {
        std::string target = targets[i % 3];
        if (i % 3 == 2) {
            target += std::to_string(i);
        }
        httplib::Client client("127.0.0.1", port);
        client.set_connection_timeout(5, 0);
        client.set_read_timeout(5, 0);
        client.set_write_timeout(5, 0);
        const auto sent = Clock::now();
        const httplib::Result reply = client.Get(target);
        result.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        result.failures += !reply || reply->status != 200;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::sort(result.ms.begin(), result.ms.end());
    return result;
}

int Run(const Settings& settings, const std::filesystem::path& scratch) {
    soak::LeaderboardProcess service(settings.service, scratch);
    const int port = service.Serve();
    if (port <= 0) {
        std::fprintf(stderr, "leaderboard flood: the service did not start: %s\n",
                     service.Problem().c_str());
        return 1;
    }
    Latencies latencies;
    std::size_t connected = 0;
    std::size_t reopened = 0;
    {
        soak::SlowClients crowd(port, {.slow = settings.slow, .idle = settings.idle});
        crowd.AwaitConnected(std::chrono::seconds(10));
        latencies = RunWellBehavedClient(port, service, settings.seconds);
        connected = crowd.Connected();
        reopened = crowd.Reopened();
    }
    const int stopped = service.End(SIGTERM);
    if (stopped != 0) {
        std::fprintf(stderr, "leaderboard flood: the service ended with status %d: %s\n", stopped,
                     service.Problem().c_str());
    }
    const double p99 = Percentile(latencies.ms, 0.99);
    const bool pass = latencies.failures == 0 && p99 <= settings.p99BoundMs && stopped == 0;
    std::printf(
        "leaderboard flood: %zu slow + %zu idle connections (%zu connected at the end, %zu let "
        "go and reopened); well-behaved client: %zu requests, %d failed, p50 %.2f ms, p99 %.2f "
        "ms, max %.2f ms: %s (p99 <= %g ms)\n",
        settings.slow, settings.idle, connected, reopened, latencies.ms.size(), latencies.failures,
        Percentile(latencies.ms, 0.5), p99, latencies.ms.empty() ? 0.0 : latencies.ms.back(),
        pass ? "PASS" : "FAIL", settings.p99BoundMs);
    return pass ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const Settings settings = ParseSettings(argc, argv);
    RaiseFileLimit();
    try {
        const soak::ScratchDir scratch("brimtol-flood-");
        return Run(settings, scratch.path());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "leaderboard flood: %s\n", error.what());
        return 1;
    }
}
