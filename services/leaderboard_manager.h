#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "services/player_leaderboard_data.h"

namespace brimtol {

// The game's client of the online leaderboard service: uploads the player's name and
// saved level, downloads the board sorted best first, tells whether a name is taken
// or chosen, and probes connectivity. Every network operation is a routine on this
// object; answers arrive later through callbacks on the main thread.
class LeaderboardManager : public engine::Component {
  public:
    using ConnectedCallback = std::function<void(bool isConnect)>;
    using ExistsCallback = std::function<void(bool isExists)>;
    using BoardCallback = std::function<void(std::vector<PlayerLeaderboardData> data)>;

    // The longest board reply taken in. The service sends at most 10,000 entries of names of at
    // most 32 bytes, some 600 KB; a longer reply fails as a failed download does.
    static constexpr std::size_t kMaxBoardBytes = 1024 * 1024;

    int maxUser = 20;
    // Deployment settings; the access codes are secrets and never logged.
    std::string leaderboardPrivateCode;
    std::string leaderboardPublicCode;
    std::string leaderboardServiceUrl;
    std::string internetCheckUrl;

    // Most rows the leaderboard screen shows; -1 means no limit.
    int MaxUser() const { return maxUser; }
    void CheckConnectedInternet(ConnectedCallback callback);
    bool IsSetUsername() const;
    // Calls back whether the board holds exactly `username` (case-sensitive); says
    // nothing when the download fails.
    void CheckUsernameExists(std::string username, ExistsCallback callback);
    // Uploads the saved name and level; the outcome is not looked at.
    void SetPlayerLeaderboardData();
    void GetPlayerLeaderboardData(BoardCallback callback);

    // Parses a board reply ("name|level|..." per line) and sorts it best first, all at once;
    // the download parses the same way a slice per frame (BoardReplyParser). Throws
    // std::invalid_argument naming the line when one has no level or a bad one.
    static std::vector<PlayerLeaderboardData> ConvertData(std::string_view data);
    // The upload address for a name and level (carries the private code).
    std::string UploadUrl(std::string_view name, int level) const;

  private:
    std::string SetLeaderboardDataUrl() const;
    std::string GetLeaderboardDataUrl() const;
    engine::Routine CRCheckingConnectedInternet(ConnectedCallback callback);
    engine::Routine CRUpdatePlayerLeaderboardData();
    engine::Routine CRGetPlayerLeaderboardData(BoardCallback callback);
};

}  // namespace brimtol
