#pragma once

#include <cstdint>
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
    // The table's identity (LevelTable::Identity), which its replays carry.
    std::uint64_t levelTableId = 0;
    // The seed the run started the game's generator with, and its frame step: what the
    // replays of its attempts carry about the run around them.
    std::uint64_t seed = 0;
    double frameStep = 1.0 / 60.0;
    // Non-zero: play this level and save nothing (the in-game manager's testingLevel).
    int testingLevel = 0;
    // Service addresses, access codes and share texts, the leaderboard's already pointed
    // at the service to use.
    DeploymentSettings settings = {};
    // Reduced: the game scene is built with its calmer effects.
    MotionMode motion = MotionMode::Full;
};

}  // namespace brimtol
