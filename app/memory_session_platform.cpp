#include "app/memory_session_platform.h"

#include "settings/embedded_settings.h"

namespace brimtol {

DeploymentSettings MemorySessionPlatform::LoadSettings() {
    return DeploymentSettings::Parse(EmbeddedSettingsJson(), std::nullopt, {});
}

// The context's own stand-ins are the store and the client wanted.
void MemorySessionPlatform::Connect(engine::GameContext&, DeploymentSettings&, const CommandLine&) {
}

}  // namespace brimtol
