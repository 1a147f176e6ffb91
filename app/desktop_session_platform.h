#pragma once

#include <memory>

#include "app/session_platform.h"
#include "local_service/local_leaderboard.h"

namespace brimtol {

// The desktop's: settings from the shipped file, the user's file and the environment; saved
// data in a SQLite file in the data folder (--data-dir, made when missing); curl for HTTP; and,
// when no leaderboard service is configured, the game's own on 127.0.0.1.
class DesktopSessionPlatform final : public SessionPlatform {
  public:
    DesktopSessionPlatform();
    ~DesktopSessionPlatform() override;

    DeploymentSettings LoadSettings() override;
    // A data folder that cannot hold files is refused rather than played with saved data that
    // would last only until the game closes.
    void Connect(engine::GameContext& context, DeploymentSettings& settings,
                 const CommandLine& options) override;

  private:
    // Outlives the sessions' contexts, whose HTTP clients may still have requests out to it.
    std::unique_ptr<LocalLeaderboard> localLeaderboard_;
};

}  // namespace brimtol
