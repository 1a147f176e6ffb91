#pragma once

#include "engine/core/transform.h"
#include "services/leaderboard_view_controller.h"

namespace brimtol {

// The leaderboard screen over the home view: the no-internet panel, the name panel and
// the board with the player's own line, inactive until its button opens it.
LeaderboardViewController* BuildLeaderboardView(engine::Transform* parent);

}  // namespace brimtol
