#pragma once

#include "app/session_platform.h"

namespace brimtol {

// The node runner's: settings from the shipped file, the user's file and the environment, as
// the desktop reads them; saved data in memory only (it lasts the run) and no network, so a run
// plays exactly what the desktop's headless runner plays from a fresh data folder.
class NodeSessionPlatform final : public SessionPlatform {
  public:
    DeploymentSettings LoadSettings() override;
    void Connect(engine::GameContext& context, DeploymentSettings& settings,
                 const CommandLine& options) override;
};

}  // namespace brimtol
