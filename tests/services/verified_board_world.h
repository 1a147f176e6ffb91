#pragma once

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "content/level_table.h"
#include "engine/diagnostics/heap_allocation_count.h"
#include "engine/input/input.h"
#include "gameplay/ingame_manager.h"
#include "leaderboard_world.h"
#include "records/preference_key.h"
#include "screens/home_view_controller.h"
#include "screens/view_manager.h"
#include "server/board_store.h"
#include "server/player_keys.h"
#include "services/replay_queue.h"
#include "tools/bot_player.h"

// The game on a verified board: the real service on 127.0.0.1 whose first board is verified, its
// replays played by the real verifier, and games of the real scenes pointed at it, each on a
// preferences store that outlives it, so that a restart is a new game on the same store. Every
// address a game requests is kept, to tell that no player key went into one. Keys are secrets
// even here: tests compare them, and never print them.

namespace brimtol::test {

// The context's client: curl, keeping the address of every request.
class AddressKeepingClient final : public engine::HttpClient {
  public:
    explicit AddressKeepingClient(std::shared_ptr<std::vector<std::string>> urls)
        : urls_(std::move(urls)) {}

    using HttpClient::Get;
    std::shared_ptr<Request> Get(std::string url, std::size_t maxBodyBytes) override {
        urls_->push_back(url);
        return curl_.Get(std::move(url), maxBodyBytes);
    }
    std::shared_ptr<Request> Post(std::string url, std::string body, std::string contentType,
                                  std::size_t maxBodyBytes) override {
        urls_->push_back(url);
        return curl_.Post(std::move(url), std::move(body), std::move(contentType), maxBodyBytes);
    }
    void Poll() override { curl_.Poll(); }

  private:
    engine::CurlHttpClient curl_;
    std::shared_ptr<std::vector<std::string>> urls_;
};

// An address on this machine where nothing listens: a game pointed at it plays offline.
inline std::string UnansweredUrl() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), length);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
}

class VerifiedBoard {
  public:
    VerifiedBoard()
        : service_(std::make_unique<server::LeaderboardServer>(
              server::LeaderboardServer::Options{.db = dir_.path() / "board.sqlite3",
                                                 .uploadBurst = 1000,
                                                 .uploadRate = 1000,
                                                 .downloadBurst = 1000,
                                                 .downloadRate = 1000,
                                                 .networkDownloadBurst = 1000,
                                                 .networkDownloadRate = 1000,
                                                 .log = false,
                                                 .verifier = BRIMTOL_VERIFIER_BINARY,
                                                 .verifiers = 1})),
          board_(service_->CreateBoard(true)),
          url_("http://127.0.0.1:" + std::to_string(service_->Start())),
          store_(server::BoardStore::Open(dir_.path() / "board.sqlite3", "")) {}

    // A game's settings on this board; `online` false points it where nothing answers.
    DeploymentSettings Settings(bool online = true) const {
        DeploymentSettings settings;
        settings.maxUser = 20;
        settings.leaderboardServiceUrl = online ? url_ : UnansweredUrl();
        settings.leaderboardPrivateCode = board_.privateCode;
        settings.leaderboardPublicCode = board_.publicCode;
        settings.leaderboardVerified = true;
        settings.internetCheckUrl = settings.leaderboardServiceUrl + "/health";
        return settings;
    }

    // A key the board issued an hour ago (put in its store directly): the playing time of any
    // level's replay has passed for it.
    std::string AgedKey() const {
        const std::string key = server::PlayerKeys::NewKey();
        const auto issued =
            std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::system_clock::now().time_since_epoch() - std::chrono::hours(1))
                .count();
        store_->AddPlayer(board_.number, board_.privateCode, server::PlayerKeys::Hash(key), issued);
        return key;
    }
    void Name(const std::string& key, const std::string& name) const {
        store_->AttachName(board_.number, board_.privateCode, server::PlayerKeys::Hash(key), name);
    }
    // The key's entry as the store holds it: its level, 0 when the key is unknown.
    int LevelOf(const std::string& key) const {
        const server::KeyResult found =
            store_->FindPlayer(board_.number, board_.privateCode, server::PlayerKeys::Hash(key));
        return found.outcome == server::KeyOutcome::Done ? found.entry.level : 0;
    }
    // Whether a listed entry starts with `line` ("name|level").
    bool Holds(const std::string& line) const {
        const auto reply = Fetch(url_ + "/lb/" + board_.publicCode + "/pipe");
        return ("\n" + reply.body).find("\n" + line + "|") != std::string::npos;
    }

  private:
    TempDir dir_{"brimtol-verified"};
    std::unique_ptr<server::LeaderboardServer> service_;
    server::LeaderboardServer::Board board_;
    std::string url_;
    std::unique_ptr<server::BoardStore> store_;
};

// A game of the shipped table, its preferences in `data`, with the addresses it requested kept
// in `urls`.
class BoardGame {
  public:
    BoardGame(const fs::path& data, DeploymentSettings settings,
              const std::shared_ptr<std::vector<std::string>>& urls, std::uint64_t seed = 7)
        : game_({.levels = LevelTable::LoadEmbedded(),
                 .levelTableId = LevelTable::EmbeddedIdentity(),
                 .settings = std::move(settings),
                 .seed = seed,
                 .dataDir = data}) {
        game_.context().SetHttp(std::make_unique<AddressKeepingClient>(urls));
    }

    engine::Preferences& store() { return game_.store(); }
    LeaderboardManager& client() { return *ServicesManager::Instance()->LeaderboardManager(); }
    std::string Key() { return store().GetString(PreferenceKey::PLAYER_KEY_PPK, ""); }
    std::string Name() { return store().GetString(PreferenceKey::SAVED_USER_NAME_PPK, ""); }
    std::size_t Queued() { return ReplayQueue::Size(); }

    // The home scene, whose start brings the board up to date.
    void Home() {
        game_.Load("Home");
        game_.Step();
    }
    // The home scene's leaderboard screen, opened as its button opens it.
    LeaderboardViewController& OpenLeaderboard() {
        LeaderboardViewController& screen =
            *ViewManager::Instance()->HomeViewController()->leaderboardViewController;
        screen.gameObject().SetActive(true);
        screen.OnShow();
        return screen;
    }
    // Plays the saved level with the built-in bot; whether it was completed.
    bool CompleteLevel() {
        game_.Load("Ingame");
        const BotPlayer bot;
        const auto ended = [] {
            const IngameState state = IngameManager::Instance()->IngameState();
            return state == IngameState::Ingame_CompletedLevel ||
                   state == IngameState::Ingame_GameOver;
        };
        for (int frame = 0; frame < 36000 && (frame == 0 || !ended()); ++frame) {
            engine::Input::SetHeld(bot.WantsHold(static_cast<float>(Replay::kPlayStep)));
            const std::size_t before = engine::HeapAllocationCount();
            game_.Step();
            lastFrameAllocations_ = engine::HeapAllocationCount() - before;
        }
        engine::Input::SetHeld(false);
        return IngameManager::Instance()->IngameState() == IngameState::Ingame_CompletedLevel;
    }
    // The heap allocations of the frame the last level played ended in.
    std::size_t EndFrameAllocations() const { return lastFrameAllocations_; }

    // Steps frames, a millisecond of wall time apart, until `done` holds, for `patience` at most.
    bool Await(const std::function<bool()>& done, std::chrono::milliseconds patience = 10s) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (std::chrono::steady_clock::now() < deadline) {
            game_.Step();
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }
    void Settle(std::chrono::milliseconds span = 300ms) {
        Await([] { return false; }, span);
    }

  private:
    TestGame game_;
    std::size_t lastFrameAllocations_ = 0;
};

}  // namespace brimtol::test
