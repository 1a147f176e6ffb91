#pragma once

#include "engine/core/component.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "services/player_leaderboard_data.h"

namespace brimtol {

// One row of the leaderboard: rank and name, and level, coloured by rank.
class LeaderboardItemController : public engine::Component {
  public:
    engine::Text* usernameTxt = nullptr;
    engine::Text* levelTxt = nullptr;
    // The row's backing. The top ranks' colours range from dark blue to light yellow, so
    // no one backing suits them all: a ranked row's backing is its colour shaded towards
    // whichever of black and white it reads on.
    engine::Image* plateImg = nullptr;

    void OnSetup(int indexRank, const PlayerLeaderboardData& data);
    void CheckWiring(engine::Wiring& wiring) const override;
};

}  // namespace brimtol
