#pragma once

#include "engine/core/component.h"
#include "engine/ui/text.h"
#include "services/player_leaderboard_data.h"

namespace brimtol {

// One row of the leaderboard: rank and name, and level, coloured by rank.
class LeaderboardItemController : public engine::Component {
  public:
    engine::Text* usernameTxt = nullptr;
    engine::Text* levelTxt = nullptr;

    void OnSetup(int indexRank, const PlayerLeaderboardData& data);
};

}  // namespace brimtol
