#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "content/scenes/leaderboard_view_layout.h"
#include "content/scenes/services_setup.h"
#include "content/scenes/ui_factory.h"
#include "content/scenes/view_manager_setup.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/platform/headless_app.h"
#include "engine/platform/net/curl_http_client.h"
#include "engine/ui/canvas.h"
#include "server/leaderboard_server.h"
#include "services/leaderboard_item_controller.h"
#include "services/leaderboard_manager.h"
#include "services/leaderboard_view_controller.h"
#include "services/services_manager.h"
#include "settings/deployment_settings.h"
#include "tests/support/test_game.h"

// The leaderboard screen against the real leaderboard service: the service on 127.0.0.1 with a
// database in a fresh temporary folder, the services registry pointed at it and the view
// manager, as every scene holds them, and the screen under a canvas of a headless runtime and a
// preferences store of its own. Frames step with a fixed dt;
// the waits step them a millisecond of wall time apart, so the background transfers move on.
// Messages never quote a board address: it carries an access code.

namespace brimtol::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// GETs every address at once on a client of its own and waits for all the replies.
inline std::vector<engine::HttpClient::Request> FetchAll(const std::vector<std::string>& urls) {
    engine::CurlHttpClient client;
    std::vector<std::shared_ptr<engine::HttpClient::Request>> requests;
    for (const std::string& url : urls) {
        requests.push_back(client.Get(url));
    }
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    const auto allDone = [&] {
        for (const auto& request : requests) {
            if (!request->isDone()) {
                return false;
            }
        }
        return true;
    };
    while (!allDone() && std::chrono::steady_clock::now() < deadline) {
        client.Poll();
        std::this_thread::sleep_for(1ms);
    }
    std::vector<engine::HttpClient::Request> replies;
    for (const auto& request : requests) {
        replies.push_back(*request);
    }
    return replies;
}

inline engine::HttpClient::Request Fetch(const std::string& url) {
    return FetchAll({url}).front();
}

using Line = std::pair<std::string, std::string>;
using Rows = std::vector<Line>;

class LeaderboardWorld {
  public:
    explicit LeaderboardWorld(int maxUser = 20)
        : service_(std::make_unique<server::LeaderboardServer>(
              server::LeaderboardServer::Options{.db = dir_.path() / "leaderboard.sqlite3",
                                                 .uploadBurst = 1000,
                                                 .uploadRate = 1000,
                                                 .downloadBurst = 1000,
                                                 .downloadRate = 1000,
                                                 .networkDownloadBurst = 1000,
                                                 .networkDownloadRate = 1000,
                                                 .log = false})),
          board_(service_->EnsureBoard()),
          serviceUrl_("http://127.0.0.1:" + std::to_string(service_->Start())),
          game_({.network = true}),
          app_(game_.app()) {
        DeploymentSettings settings;
        settings.maxUser = maxUser;
        settings.leaderboardServiceUrl = serviceUrl_;
        settings.leaderboardPrivateCode = board_.privateCode;
        settings.leaderboardPublicCode = board_.publicCode;
        settings.internetCheckUrl = serviceUrl_ + "/health";
        BuildServicesRegistry(settings);
        BuildViewManager();
        engine::Runtime::Current().BeginBuild();
        engine::GameObject* root = engine::GameObject::Create("Canvas");
        root->AddComponent<engine::Canvas>()->referenceResolution = kCanvasReference;
        screen_ = BuildLeaderboardView(&root->transform());
        engine::Runtime::Current().EndBuild();
        app_.Step();
    }

    LeaderboardWorld(const LeaderboardWorld&) = delete;
    LeaderboardWorld& operator=(const LeaderboardWorld&) = delete;

    LeaderboardViewController& screen() { return *screen_; }
    LeaderboardManager& client() { return *ServicesManager::Instance()->LeaderboardManager(); }
    engine::Preferences& store() { return game_.store(); }
    server::LeaderboardServer& service() { return *service_; }

    // Puts the entries on the board through the service's upload route, a few at a time, as
    // clients would (the service caps the connections of one address).
    void Seed(const std::vector<std::pair<std::string, int>>& entries) {
        constexpr std::size_t kAtOnce = 8;
        for (std::size_t first = 0; first < entries.size(); first += kAtOnce) {
            std::vector<std::string> urls;
            for (std::size_t i = first; i < std::min(entries.size(), first + kAtOnce); ++i) {
                urls.push_back(client().UploadUrl(entries[i].first, entries[i].second));
            }
            for (const auto& reply : FetchAll(urls)) {
                ASSERT_EQ(reply.httpStatus, 200) << reply.error;
            }
        }
    }
    // The board as the service lists it now.
    std::string BoardText() {
        const auto reply = Fetch(serviceUrl_ + "/lb/" + board_.publicCode + "/pipe");
        EXPECT_EQ(reply.httpStatus, 200) << reply.error;
        return reply.body;
    }
    // Whether a listed entry starts with `line` ("name|level").
    bool BoardHolds(const std::string& line) {
        return ("\n" + BoardText()).find("\n" + line + "|") != std::string::npos;
    }

    // What the home screen's leaderboard button does.
    void Open() {
        screen_->gameObject().SetActive(true);
        screen_->OnShow();
    }

    // Gives the game a new HTTP client with these limits.
    void UseHttp(engine::HttpClient::Options options) {
        game_.context().SetHttp(std::make_unique<engine::CurlHttpClient>(options));
    }

    void Step(int frames = 1) { app_.Step(frames); }
    // Steps frames until `done` holds after one, at most for 5 s of wall time.
    bool Await(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < deadline) {
            app_.Step();
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }
    // Steps frames for `span` of wall time: long enough for any loopback reply to be taken in.
    void Settle(std::chrono::milliseconds span = 300ms) {
        const auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end) {
            app_.Step();
            std::this_thread::sleep_for(1ms);
        }
    }

    // The pooled rows switched on, in pool order.
    std::vector<LeaderboardItemController*> ShownRows() const {
        std::vector<LeaderboardItemController*> shown;
        for (LeaderboardItemController* row : screen_->ListLeaderboardItemControl()) {
            if (row->gameObject().activeSelf()) {
                shown.push_back(row);
            }
        }
        return shown;
    }
    // Rank-and-name and level texts of the shown rows.
    Rows ShownTexts() const {
        Rows texts;
        for (const LeaderboardItemController* row : ShownRows()) {
            texts.emplace_back(row->usernameTxt->text(), row->levelTxt->text());
        }
        return texts;
    }
    Line OwnLine() const {
        return {screen_->localUsernameTxt->text(), screen_->localLevelTxt->text()};
    }
    std::string StoredName() const {
        return game_.store().GetString("BRIMTOL_SAVED_USER_NAME", "<none>");
    }

  private:
    TempDir dir_{"brimtol-services"};
    std::unique_ptr<server::LeaderboardServer> service_;
    server::LeaderboardServer::Board board_;
    std::string serviceUrl_;
    TestGame game_;
    engine::HeadlessApp& app_;
    LeaderboardViewController* screen_ = nullptr;
};

}  // namespace brimtol::test
