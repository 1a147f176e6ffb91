// SIGKILL harness of the leaderboard service: a few clients upload ever higher levels for their
// names, the service is killed at a random moment, started again on the same board, and every
// upload it had answered 200 is looked for on the board (the level of its name at least as high).
// Runs the real program; one summary line; exits 1 when an acknowledged upload was lost or the
// service did not come back.
//   leaderboard_kill_soak [--kills N] [--clients N] [--seed N] [--service PROGRAM]
#include <httplib.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "soak/leaderboard_process.h"
#include "soak/scratch_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Settings {
    int kills = 200;
    int clients = 4;
    unsigned seed = std::random_device{}();
    std::string service = BRIMTOL_LEADERBOARD_BINARY;
};

Settings ParseSettings(int argc, char** argv) {
    Settings settings;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view option = argv[i];
        const char* value = argv[i + 1];
        if (option == "--kills") {
            settings.kills = std::max(1, std::atoi(value));
        } else if (option == "--clients") {
            settings.clients = std::max(1, std::atoi(value));
        } else if (option == "--seed") {
            settings.seed = static_cast<unsigned>(std::strtoul(value, nullptr, 10));
        } else if (option == "--service") {
            settings.service = value;
        }
    }
    return settings;
}

// The highest level acknowledged for each name, and how many uploads were acknowledged.
struct Acknowledged {
    std::mutex mutex;
    std::map<std::string, int> levels;
    long count = 0;
};

// The levels on the board now, by name; nothing when it cannot be read.
std::optional<std::map<std::string, int>> Board(int port, const std::string& publicCode) {
    httplib::Client client("127.0.0.1", port);
    const httplib::Result reply = client.Get("/lb/" + publicCode + "/pipe");
    if (!reply || reply->status != 200) {
        return std::nullopt;
    }
    std::map<std::string, int> levels;
    std::istringstream lines(reply->body);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t bar = line.find('|');
        levels[line.substr(0, bar)] = std::atoi(line.c_str() + bar + 1);
    }
    return levels;
}

// Each client uploads for its own name, one level higher each time, until the service is gone.
void Upload(int port, const std::string& privateCode, const std::string& name, int level,
            Acknowledged& acknowledged) {
    httplib::Client client("127.0.0.1", port);
    client.set_keep_alive(true);
    while (true) {
        ++level;
        const httplib::Result reply =
            client.Get("/lb/" + privateCode + "/add-pipe/" + name + "/" + std::to_string(level));
        if (!reply || reply->status != 200) {
            return;
        }
        std::lock_guard lock(acknowledged.mutex);
        acknowledged.levels[name] = level;
        ++acknowledged.count;
    }
}

// Uploads acknowledged but missing from `board`: each level between the stored and the
// acknowledged one was an acknowledged upload of its own.
long Lost(const Acknowledged& acknowledged, const std::map<std::string, int>& board) {
    long lost = 0;
    for (const auto& [name, level] : acknowledged.levels) {
        const auto stored = board.find(name);
        lost += std::max(0, level - (stored == board.end() ? 0 : stored->second));
    }
    return lost;
}

int Run(const Settings& settings, const std::filesystem::path& scratch) {
    soak::LeaderboardProcess service(settings.service, scratch);
    std::mt19937 random(settings.seed);
    std::uniform_int_distribution<int> delayMs(1, 60);
    Acknowledged acknowledged;
    long lost = 0;
    int failedStarts = 0;
    for (int kill = 0; kill <= settings.kills; ++kill) {
        const int port = service.Serve();
        const auto board = port > 0 ? Board(port, service.PublicCode()) : std::nullopt;
        if (!board) {
            ++failedStarts;
            std::fprintf(stderr, "leaderboard kill soak: no board after kill %d: %s\n", kill,
                         service.Problem().c_str());
            continue;
        }
        lost += Lost(acknowledged, *board);
        if (kill == settings.kills) {
            service.End(SIGTERM);
            break;
        }
        std::vector<std::thread> clients;
        for (int c = 0; c < settings.clients; ++c) {
            const std::string name = "Client" + std::to_string(c);
            const auto stored = board->find(name);
            const int level = stored == board->end() ? 0 : stored->second;
            clients.emplace_back(Upload, port, service.PrivateCode(), name, level,
                                 std::ref(acknowledged));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
        service.End(SIGKILL);
        for (std::thread& client : clients) {
            client.join();
        }
    }
    const bool pass = lost == 0 && failedStarts == 0;
    std::printf(
        "leaderboard kill soak: %d kills (seed %u), %ld uploads acknowledged, %ld lost, %d "
        "restarts failed: %s\n",
        settings.kills, settings.seed, acknowledged.count, lost, failedStarts,
        pass ? "PASS" : "FAIL");
    return pass ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const Settings settings = ParseSettings(argc, argv);
    try {
        const soak::ScratchDir scratch("brimtol-board-soak-");
        return Run(settings, scratch.path());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "leaderboard kill soak: %s\n", error.what());
        return 1;
    }
}
