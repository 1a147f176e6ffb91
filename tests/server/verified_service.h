#pragma once

// Verified boards for the service tests: replays recorded by the real game and played by the real
// verifier, and a service on 127.0.0.1 whose first board is verified, with the routes of its
// player keys. Keys are secrets even here: compare them with EXPECT_TRUE(a == b), never print
// them.

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "server/board_store.h"
#include "server/leaderboard_server.h"
#include "server/player_keys.h"
#include "soak/child_process.h"
#include "tests/server/leaderboard_test_support.h"

namespace server::test {

inline std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The game's bot playing `level` from `seed`, recorded by the real game: the replay's text form
// ("" when the game failed). The game runs in a data folder of its own under `scratch`.
inline std::string RecordBotReplay(const std::filesystem::path& scratch, int level, int seed = 1) {
    const std::string name = "bot-" + std::to_string(level) + "-" + std::to_string(seed);
    const std::filesystem::path replay = scratch / (name + ".replay");
    soak::ChildProcess game(
        {BRIMTOL_GAME_BINARY, "--headless", "--scene", "Ingame", "--level", std::to_string(level),
         "--seed", std::to_string(seed), "--bot", "--until-end", "--record", replay.string(),
         "--data-dir", (scratch / name).string()},
        scratch / name);
    if (game.Wait(std::chrono::seconds(60)) != 0) {
        return {};
    }
    return ReadText(replay);
}

// What the real verifier (brimtol-verifier FILE) says of `replay`: its line, parsed.
inline nlohmann::json PlayWithVerifier(const std::filesystem::path& scratch,
                                       const std::string& replay) {
    static int runs = 0;
    const std::filesystem::path file = scratch / ("played-" + std::to_string(++runs) + ".replay");
    std::ofstream(file, std::ios::binary) << replay;
    soak::ChildProcess verifier({BRIMTOL_VERIFIER_BINARY, file.string()}, file);
    verifier.Wait(std::chrono::seconds(30));
    return nlohmann::json::parse(verifier.Stdout(), nullptr, false);
}

// The verifier processes this test's services run: its children that serve replays.
inline std::vector<pid_t> VerifierChildren() {
    std::vector<pid_t> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        // "pid (comm) state ppid ...": the parent follows the last ')'.
        const std::string stat = ReadText(entry.path() / "stat");
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos || stat.size() < close + 4) {
            continue;
        }
        const pid_t parent = std::atoi(stat.c_str() + close + 4);
        const std::string cmdline = ReadText(entry.path() / "cmdline");
        if (parent == getpid() && cmdline.find("brimtol-verifier") != std::string::npos &&
            cmdline.find("--serve") != std::string::npos) {
            children.push_back(std::stoi(pid));
        }
    }
    return children;
}

// The bytes written to the process's standard input (a pipe) that it has not read yet; -1 when
// that cannot be told.
inline int UnreadInput(pid_t pid) {
    const std::string input = "/proc/" + std::to_string(pid) + "/fd/0";
    const int fd = open(input.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    int unread = -1;
    if (fd >= 0 && ioctl(fd, FIONREAD, &unread) != 0) {
        unread = -1;
    }
    if (fd >= 0) {
        close(fd);
    }
    return unread;
}

// A service of its own on 127.0.0.1 whose first board is verified by the real verifier, with the
// requests a game makes of it. The upload limits are out of the way unless `options` sets them.
class VerifiedService {
  public:
    // `options` names the store (TestStore::Options) and any limits to change.
    explicit VerifiedService(LeaderboardServer::Options options) : options_(std::move(options)) {
        if (options_.verifier.empty()) {
            options_.verifier = BRIMTOL_VERIFIER_BINARY;
        }
        service = std::make_unique<LeaderboardServer>(options_);
        board = service->CreateBoard(true);
        port = service->Start();
        direct_ = BoardStore::Open(options_.db, options_.store);
    }

    // A fresh key through POST player-key; "" when none was given.
    std::string NewKey() const {
        const Reply reply = Post(port, "/lb/" + board.privateCode + "/player-key", "");
        const nlohmann::json body = nlohmann::json::parse(reply.body, nullptr, false);
        return reply.status == 200 && body.contains("key") ? body["key"].get<std::string>() : "";
    }
    // A key put in the store directly, issued `age` ago: one whose replays' playing time has
    // passed long since.
    std::string AgedKey(std::chrono::milliseconds age = std::chrono::hours(1)) const {
        const std::string key = PlayerKeys::NewKey();
        const auto issued = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::system_clock::now().time_since_epoch() - age)
                                .count();
        direct_->AddPlayer(board.number, board.privateCode, PlayerKeys::Hash(key), issued);
        return key;
    }

    Reply Upload(const std::string& key, const std::string& replay) const {
        return Post(port, "/lb/" + board.privateCode + "/replay",
                    nlohmann::json{{"key", key}, {"replay", replay}}.dump());
    }
    // Uploads until the answer is not 429, waiting as Retry-After says, for `patience` at most.
    Reply UploadWhenDue(const std::string& key, const std::string& replay,
                        std::chrono::seconds patience = std::chrono::seconds(20)) const {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        Reply reply = Upload(key, replay);
        while (reply.status == 429 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::seconds(std::stoi(reply.retryAfter)));
            reply = Upload(key, replay);
        }
        return reply;
    }
    Reply Name(const std::string& key, const std::string& name) const {
        return Post(port, "/lb/" + board.privateCode + "/player-name",
                    nlohmann::json{{"key", key}, {"name", name}}.dump());
    }
    Reply Download() const { return Get(port, "/lb/" + board.publicCode + "/pipe"); }
    // `name` as a path segment, percent-escaped by the caller where it needs to be.
    Reply ReplayOf(const std::string& name) const {
        return Get(port, "/lb/" + board.publicCode + "/replay/" + name);
    }
    // The entry's level as the store holds it; 0 when the key is unknown.
    int LevelOf(const std::string& key) const {
        const KeyResult found =
            direct_->FindPlayer(board.number, board.privateCode, PlayerKeys::Hash(key));
        return found.outcome == KeyOutcome::Done ? found.entry.level : 0;
    }

    std::unique_ptr<LeaderboardServer> service;
    LeaderboardServer::Board board;
    int port = 0;

  private:
    LeaderboardServer::Options options_;
    std::unique_ptr<BoardStore> direct_;
};

}  // namespace server::test
