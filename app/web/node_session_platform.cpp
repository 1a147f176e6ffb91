#include "app/web/node_session_platform.h"

namespace brimtol {

DeploymentSettings NodeSessionPlatform::LoadSettings() {
    return DeploymentSettings::Load();
}

// The context's own stand-ins are what the runner wants: a store in memory and a client with
// no network.
void NodeSessionPlatform::Connect(engine::GameContext&, DeploymentSettings&, const CommandLine&) {}

}  // namespace brimtol
