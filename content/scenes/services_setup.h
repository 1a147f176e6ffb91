#pragma once

#include "engine/core/game_object.h"
#include "settings/deployment_settings.h"

namespace brimtol {

// Builds the services registry as a root object "Services": the ServicesManager, a sound
// manager with its sound and music sources and the seven sounds of the shared sound bank, and
// the share manager and the leaderboard client configured from `settings`, all wired to the
// registry. Every scene calls it; when a registry already
// lives, this copy destroys itself as it wakes, so the first one serves the whole run.
engine::GameObject* BuildServicesRegistry(const DeploymentSettings& settings = {});

}  // namespace brimtol
