#pragma once

#include "app/command_line.h"
#include "engine/core/game_context.h"
#include "settings/deployment_settings.h"

namespace brimtol {

// What a game session takes from the program it runs in besides the frames: its deployment
// settings, and the preferences store and HTTP client lent to the game's context. The desktop
// program keeps them in a data folder (SQLite, curl, its own leaderboard when none is
// configured), the browser in its storage with fetch, and the node runner in memory only. The
// platform must outlive the sessions it connects.
class SessionPlatform {
  public:
    virtual ~SessionPlatform() = default;

    // Throws SettingsError for settings that cannot be used.
    virtual DeploymentSettings LoadSettings() = 0;
    // Called once every other input of the run was found usable: lends `context` its store and
    // client, and may point `settings` at a service of its own. Throws StartError for saved data
    // that cannot be used.
    virtual void Connect(engine::GameContext& context, DeploymentSettings& settings,
                         const CommandLine& options) = 0;
};

}  // namespace brimtol
