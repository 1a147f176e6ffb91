#pragma once

#include <filesystem>
#include <memory>

#include "settings/deployment_settings.h"

namespace server {
class LeaderboardServer;
}

namespace brimtol {

// The leaderboard service run inside the game when no service address is configured,
// so the board works offline and out of the box as a board of this machine. Its
// database, with the board and its codes made on the first run, lives in the data dir,
// which is kept private to its owner (folder 0700, database 0600).
class LocalLeaderboard {
  public:
    // When `settings` names no service, starts one on 127.0.0.1 on a free port and points
    // the settings (address, codes, probe, a classic board) at it; returns nullptr when a service
    // is configured, or when the local one cannot start (one line on stderr). With a service and no
    // probe address, the probe asks the service's /health.
    static std::unique_ptr<LocalLeaderboard> StartIfUnconfigured(
        DeploymentSettings& settings, const std::filesystem::path& dataDir);
    ~LocalLeaderboard();

  private:
    explicit LocalLeaderboard(std::unique_ptr<server::LeaderboardServer> service);
    std::unique_ptr<server::LeaderboardServer> service_;
};

}  // namespace brimtol
