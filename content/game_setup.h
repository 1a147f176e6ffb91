#pragma once

#include <memory>
#include <vector>

#include "records/level_config.h"
#include "settings/deployment_settings.h"
#include "settings/motion_mode.h"

namespace brimtol {

// What the scene setups need from start-up: the level table and the options that
// change how a level is chosen.
struct GameSetup {
    std::vector<LevelConfig> levels = {};
    // Non-zero: play this level and save nothing (the in-game manager's testingLevel).
    int testingLevel = 0;
    // Service addresses, access codes and share texts, the leaderboard's already pointed
    // at the service to use.
    DeploymentSettings settings = {};
    // Reduced: the game scene is built with its calmer effects.
    MotionMode motion = MotionMode::Full;
};

}  // namespace brimtol
