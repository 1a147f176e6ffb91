// Load test of the leaderboard service over 127.0.0.1: uploads and board downloads per second
// from two clients on keep-alive connections, with latency percentiles. The board is seeded to
// 1,000 entries by the upload phase itself. Each phase is bounded in requests and in time.
//   leaderboard_load_bench [--uploads N] [--downloads N] [--seconds S] [--dir FOLDER]
#include <httplib.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "server/leaderboard_server.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kClients = 2;
constexpr int kBoardEntries = 1000;

struct Settings {
    int uploads = 20000;
    int downloads = 20000;
    double seconds = 10;
    std::filesystem::path dir = std::filesystem::temp_directory_path();
};

struct PhaseResult {
    std::vector<double> latenciesMs;
    int failures = 0;
    double seconds = 0;
    std::size_t bytes = 0;
};

// Runs `requests` GETs split over the clients, each client on one keep-alive connection;
// `target(client, i)` names the i-th request of a client.
template <class Target>
PhaseResult RunPhase(int port, int requests, double seconds, Target target) {
    std::vector<PhaseResult> perClient(kClients);
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::duration<double>(seconds);
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            PhaseResult& result = perClient[c];
            result.latenciesMs.reserve(requests / kClients);
            for (int i = 0; i < requests / kClients && Clock::now() < deadline; ++i) {
                const auto sent = Clock::now();
                const httplib::Result reply = client.Get(target(c, i));
                const auto answered = Clock::now();
                result.latenciesMs.push_back(
                    std::chrono::duration<double, std::milli>(answered - sent).count());
                if (!reply || reply->status != 200) {
                    ++result.failures;
                } else {
                    result.bytes = reply->body.size();
                }
            }
        });
    }
    for (std::thread& client : clients) {
        client.join();
    }
    PhaseResult total;
    total.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (const PhaseResult& result : perClient) {
        total.latenciesMs.insert(total.latenciesMs.end(), result.latenciesMs.begin(),
                                 result.latenciesMs.end());
        total.failures += result.failures;
        total.bytes = std::max(total.bytes, result.bytes);
    }
    std::sort(total.latenciesMs.begin(), total.latenciesMs.end());
    return total;
}

double Percentile(const std::vector<double>& sorted, double fraction) {
    if (sorted.empty()) {
        return 0;
    }
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(sorted.size() - 1));
    return sorted[index];
}

void Report(const char* phase, const PhaseResult& result) {
    const auto count = result.latenciesMs.size();
    std::printf(
        "%-9s %7zu in %6.2f s = %8.0f/s   p50 %6.3f ms   p99 %6.3f ms   max %7.3f ms"
        "   failures %d\n",
        phase, count, result.seconds, static_cast<double>(count) / result.seconds,
        Percentile(result.latenciesMs, 0.50), Percentile(result.latenciesMs, 0.99),
        result.latenciesMs.empty() ? 0.0 : result.latenciesMs.back(), result.failures);
}

Settings ParseSettings(int argc, char** argv) {
    Settings settings;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view option = argv[i];
        const char* value = argv[i + 1];
        if (option == "--uploads") {
            settings.uploads = std::max(kClients, std::atoi(value));
        } else if (option == "--downloads") {
            settings.downloads = std::max(kClients, std::atoi(value));
        } else if (option == "--seconds") {
            settings.seconds = std::max(0.1, std::atof(value));
        } else if (option == "--dir") {
            settings.dir = value;
        }
    }
    return settings;
}

}  // namespace

int main(int argc, char** argv) {
    const Settings settings = ParseSettings(argc, argv);
    std::string pattern = (settings.dir / "brimtol-leaderboard-load-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror(pattern.c_str());
        return 1;
    }
    const std::filesystem::path scratch = pattern;
    int failures = 0;
    {
        server::LeaderboardServer service({.db = scratch / "leaderboard.sqlite3",
                                           .uploadBurst = 1e9,
                                           .uploadRate = 1e9,
                                           .log = false});
        const server::LeaderboardServer::Board board = service.EnsureBoard();
        const int port = service.Start();
        std::printf(
            "leaderboard load: %d clients on keep-alive connections to 127.0.0.1, "
            "database in %s (WAL, synchronous=FULL)\n",
            kClients, scratch.c_str());

        // Every upload raises a level, so each one is a real write.
        const std::string uploadBase = "/lb/" + board.privateCode + "/add-pipe/player-";
        const PhaseResult uploads =
            RunPhase(port, settings.uploads, settings.seconds, [&](int client, int i) {
                const int entry = (i * kClients + client) % kBoardEntries;
                return uploadBase + std::to_string(entry) + "/" + std::to_string(i);
            });
        Report("uploads", uploads);

        const std::string downloadTarget = "/lb/" + board.publicCode + "/pipe";
        const PhaseResult downloads = RunPhase(port, settings.downloads, settings.seconds,
                                               [&](int, int) { return downloadTarget; });
        Report("downloads", downloads);
        std::printf("          board of %d entries, %zu bytes per reply\n", kBoardEntries,
                    downloads.bytes);
        failures = uploads.failures + downloads.failures;
    }
    std::filesystem::remove_all(scratch);
    return failures == 0 ? 0 : 1;
}
