#pragma once

#include "app/session_platform.h"

namespace brimtol {

// The browser's: the shipped settings with the page's own over them (the shell page fetches
// them from the service that serves it: the board's address and codes, fetched again while the
// game runs when the page started without them), saved data in the browser's storage, and fetch
// for HTTP.
class BrowserSessionPlatform final : public SessionPlatform {
  public:
    DeploymentSettings LoadSettings() override;
    void Connect(engine::GameContext& context, DeploymentSettings& settings,
                 const CommandLine& options) override;
};

}  // namespace brimtol
