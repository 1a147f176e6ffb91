// Load test of the leaderboard service over 127.0.0.1, one store after another in one run: one
// instance on SQLite, one on Redis, two on one Redis. Clients on keep-alive connections, spread
// evenly over the instances, upload (each upload raises a level, seeding a board of 1,000
// entries) and then download that board; uploads and downloads per second with their latency
// percentiles, side by side in one table. Each phase is bounded in requests and in time. Redis
// runs its own redis-server in a scratch folder, syncing its append-only file before every
// answer, as SQLite does with synchronous=FULL (--everysec: once a second).
//   leaderboard_load_bench [--uploads N] [--downloads N] [--seconds S] [--clients N]
//                          [--everysec] [--dir FOLDER]
#include <httplib.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "server/leaderboard_server.h"
#include "soak/redis_process.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBoardEntries = 1000;

struct Settings {
    int uploads = 20000;
    int downloads = 20000;
    double seconds = 5;
    int clients = 8;
    bool everySecond = false;
    std::filesystem::path dir = std::filesystem::temp_directory_path();
};

struct Setup {
    const char* store;
    bool redis;
    int instances;
};

struct PhaseResult {
    std::vector<double> latenciesMs;
    int failures = 0;
    double seconds = 0;
    std::size_t bytes = 0;
};

struct SetupResult {
    PhaseResult uploads;
    PhaseResult downloads;
};

// Runs `requests` GETs split over the clients, each client on one keep-alive connection to the
// instance `ports[client % ports.size()]`; `target(client, i)` names the i-th request of a client.
template <class Target>
PhaseResult RunPhase(const std::vector<int>& ports, int clients, int requests, double seconds,
                     Target target) {
    std::vector<PhaseResult> perClient(clients);
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::duration<double>(seconds);
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", ports[c % ports.size()]);
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            PhaseResult& result = perClient[c];
            result.latenciesMs.reserve(requests / clients);
            for (int i = 0; i < requests / clients && Clock::now() < deadline; ++i) {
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
    for (std::thread& thread : threads) {
        thread.join();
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

double PerSecond(const PhaseResult& result) {
    return static_cast<double>(result.latenciesMs.size()) / result.seconds;
}

// The instances of one setup on a fresh store, the two phases, and the store gone again.
SetupResult Run(const Setup& setup, const Settings& settings, const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    std::optional<soak::RedisProcess> redis;
    server::LeaderboardServer::Options options;
    if (setup.redis) {
        redis.emplace(dir, soak::RedisProcess::Options{.durable = true,
                                                       .syncEverySecond = settings.everySecond});
        options.store = redis->Url();
    } else {
        options.db = dir / "leaderboard.sqlite3";
    }
    options.uploadBurst = 1e9;
    options.uploadRate = 1e9;
    options.log = false;
    std::vector<std::unique_ptr<server::LeaderboardServer>> instances;
    std::vector<int> ports;
    server::LeaderboardServer::Board board;
    for (int i = 0; i < setup.instances; ++i) {
        instances.push_back(std::make_unique<server::LeaderboardServer>(options));
        board = instances.front()->EnsureBoard();
        ports.push_back(instances.back()->Start());
    }

    SetupResult result;
    const std::string uploadBase = "/lb/" + board.privateCode + "/add-pipe/player-";
    const int clients = settings.clients;
    result.uploads =
        RunPhase(ports, clients, settings.uploads, settings.seconds, [&](int client, int i) {
            const int entry = (i * clients + client) % kBoardEntries;
            return uploadBase + std::to_string(entry) + "/" + std::to_string(i);
        });
    const std::string downloadTarget = "/lb/" + board.publicCode + "/pipe";
    result.downloads = RunPhase(ports, clients, settings.downloads, settings.seconds,
                                [&](int, int) { return downloadTarget; });
    instances.clear();
    redis.reset();
    std::filesystem::remove_all(dir);
    return result;
}

Settings ParseSettings(int argc, char** argv) {
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "--everysec") {
            settings.everySecond = true;
            continue;
        }
        if (i + 1 >= argc) {
            break;
        }
        const char* value = argv[++i];
        if (option == "--uploads") {
            settings.uploads = std::max(1, std::atoi(value));
        } else if (option == "--downloads") {
            settings.downloads = std::max(1, std::atoi(value));
        } else if (option == "--seconds") {
            settings.seconds = std::max(0.1, std::atof(value));
        } else if (option == "--clients") {
            settings.clients = std::max(1, std::atoi(value));
        } else if (option == "--dir") {
            settings.dir = value;
        }
    }
    settings.uploads = std::max(settings.uploads, settings.clients);
    settings.downloads = std::max(settings.downloads, settings.clients);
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
    const std::string redisSync = settings.everySecond ? "everysec" : "always";
    const Setup setups[] = {{"SQLite (WAL, synchronous=FULL)", false, 1},
                            {"Redis (appendfsync ", true, 1},
                            {"Redis (appendfsync ", true, 2}};
    std::printf(
        "leaderboard load: %d clients on keep-alive connections to 127.0.0.1, spread over the "
        "instances; board of %d entries; at most %d uploads and %d downloads, %.0f s each\n\n",
        settings.clients, kBoardEntries, settings.uploads, settings.downloads, settings.seconds);
    std::printf(
        "| store | instances | uploads/s | upload p99 | downloads/s | download p99 |"
        " failures |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    int failures = 0;
    int run = 0;
    for (const Setup& setup : setups) {
        const std::string store =
            setup.redis ? std::string(setup.store) + redisSync + ")" : setup.store;
        try {
            const SetupResult result =
                Run(setup, settings, scratch / ("setup" + std::to_string(++run)));
            std::printf("| %s | %d | %.0f | %.2f ms | %.0f | %.2f ms | %d |\n", store.c_str(),
                        setup.instances, PerSecond(result.uploads),
                        Percentile(result.uploads.latenciesMs, 0.99), PerSecond(result.downloads),
                        Percentile(result.downloads.latenciesMs, 0.99),
                        result.uploads.failures + result.downloads.failures);
            failures += result.uploads.failures + result.downloads.failures;
        } catch (const std::exception& error) {
            std::printf("| %s | %d | did not run: %s |\n", store.c_str(), setup.instances,
                        error.what());
            ++failures;
        }
        std::fflush(stdout);
    }
    std::filesystem::remove_all(scratch);
    return failures == 0 ? 0 : 1;
}
