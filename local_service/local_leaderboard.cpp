/*
 * Runs a leaderboard server inside the game when the settings name no service, and rewrites the
 * settings to point at it. The steps depend on each other: the folder must exist before the
 * database, EnsureBoard supplies the codes, and Start supplies the port for the address. The
 * returned object owns the server and stops it on destruction, so it has to be kept for as long as
 * the board is used.
 */
#include "local_service/local_leaderboard.h"

#include <stdexcept>
#include <string>
#include <system_error>

#include "engine/core/log.h"
#include "engine/platform/user_directories.h"
#include "server/leaderboard_server.h"

namespace brimtol {

namespace {

// Builds on the service address, so that must be set first; a probe address already given is kept.
void DefaultProbe(DeploymentSettings& settings) {
    if (settings.internetCheckUrl.empty() && !settings.leaderboardServiceUrl.empty()) {
        settings.internetCheckUrl = settings.leaderboardServiceUrl + "/health";
    }
}

}  // namespace

LocalLeaderboard::LocalLeaderboard(std::unique_ptr<server::LeaderboardServer> service)
    : service_(std::move(service)) {}

LocalLeaderboard::~LocalLeaderboard() {
    if (service_) {
        service_->Stop();
    }
}

std::unique_ptr<LocalLeaderboard> LocalLeaderboard::StartIfUnconfigured(
    DeploymentSettings& settings, const std::filesystem::path& dataDir) {
    if (!settings.leaderboardServiceUrl.empty()) {
        DefaultProbe(settings);
        return nullptr;
    }
    // The game's own board takes the levels this machine saved, as a classic board does.
    settings.leaderboardVerified = false;
    try {
        // The board's file holds its private code: another account that reads it can upload.
        std::error_code error;
        if (!engine::MakePrivateFolder(dataDir, error)) {
            throw std::runtime_error(dataDir.string() + ": " + error.message());
        }
        server::LeaderboardServer::Options options;
        options.db = dataDir / "leaderboard.sqlite3";
        engine::MakePrivateFile(options.db);
        options.log = false;
        auto service = std::make_unique<server::LeaderboardServer>(options);
        const server::LeaderboardServer::Board board = service->EnsureBoard();
        const int port = service->Start();
        // Address and codes are written only after the server has started, so an exception before
        // this point leaves them as they were.
        settings.leaderboardServiceUrl = "http://127.0.0.1:" + std::to_string(port);
        settings.leaderboardPrivateCode = board.privateCode;
        settings.leaderboardPublicCode = board.publicCode;
        DefaultProbe(settings);
        // The constructor is private, which std::make_unique cannot reach, hence the plain new.
        return std::unique_ptr<LocalLeaderboard>(new LocalLeaderboard(std::move(service)));
    } catch (const std::exception& e) {
        // A failed start becomes a warning and a null result, so the exception does not reach the
        // caller.
        engine::Log::Warning(std::string("the local leaderboard cannot start: ") + e.what());
        return nullptr;
    }
}

}  // namespace brimtol
