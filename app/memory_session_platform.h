#pragma once

#include "app/session_platform.h"

namespace brimtol {

// A platform of the game's own stand-ins: the shipped settings only (no user file, no
// environment), saved data in memory for the run and no network. What a replay's verifier and
// the tests that play whole runs in-process want: nothing outside the program changes the game.
class MemorySessionPlatform final : public SessionPlatform {
  public:
    DeploymentSettings LoadSettings() override;
    void Connect(engine::GameContext& context, DeploymentSettings& settings,
                 const CommandLine& options) override;
};

}  // namespace brimtol
