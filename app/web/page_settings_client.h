#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/http_client.h"
#include "settings/deployment_settings.h"

namespace brimtol {

// The page's HTTP client: the browser's, with the board's settings caught up while the game
// runs. A page that started without the board's codes (offline, or its service down) asks the
// page for its settings again as the leaderboard's probe goes out and holds the probe until they
// come: with the codes, they go to the game and the probe goes on; without them it fails as with
// no network, so the board says there is no connection. Meanwhile no request goes to the board,
// whose addresses would lack the codes. Settings the page fetched by itself (the network came
// back) are taken at the next poll. Main thread only.
class PageSettingsClient final : public engine::HttpClient {
  public:
    // Gives the game settings that now hold the board's codes; false when it cannot take them yet
    // (they are offered again at the next poll).
    using SettingsTaker = std::function<bool(const DeploymentSettings& settings)>;

    // `settings` are those the game started with.
    PageSettingsClient(std::unique_ptr<engine::HttpClient> browser,
                       const DeploymentSettings& settings, SettingsTaker takeSettings);

    using HttpClient::Get;
    std::shared_ptr<Request> Get(std::string url, std::size_t maxBodyBytes) override;
    std::shared_ptr<Request> Post(std::string url, std::string body, std::string contentType,
                                  std::size_t maxBodyBytes) override;
    void Poll() override;

  private:
    // A probe waiting for the page's settings, then for its own reply.
    struct HeldProbe {
        std::shared_ptr<Request> request;
        std::size_t maxBodyBytes = 0;
        std::shared_ptr<Request> sent;
    };

    void Adopt(const DeploymentSettings& settings);
    bool ToTheBoard(const std::string& url) const;
    void TakeFreshSettings();
    // Moves a held probe on; true once it is complete.
    bool MoveOn(HeldProbe& probe);

    std::unique_ptr<engine::HttpClient> browser_;
    SettingsTaker takeSettings_;
    bool hasCodes_ = false;
    std::string probeUrl_;
    std::string boardUrl_;
    // Settings parsed but not taken yet by the game.
    std::unique_ptr<DeploymentSettings> fresh_;
    std::vector<HeldProbe> held_;
};

}  // namespace brimtol
