/*
 * Readies the data folder, then fills a session's context from it: preferences first, then the
 * local leaderboard, then the HTTP client. An unusable folder throws StartError before the context
 * or the settings are touched.
 */
#include "app/desktop_session_platform.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "app/start_error.h"
#include "engine/platform/net/curl_http_client.h"
#include "engine/platform/sqlite/sqlite_preferences.h"
#include "engine/platform/user_directories.h"

namespace brimtol {

namespace {

// The data folder, made when missing, with every missing folder on the way its owner's alone
// whatever the umask.
std::filesystem::path UsableDataDir(const CommandLine& options) {
    const std::filesystem::path dir = engine::ResolveDataDir(options.dataDir);
    std::error_code error;
    if (!engine::MakePrivateFolder(dir, error)) {
        // The system's message is added only when there is one, since the call can fail with error
        // left clear.
        throw StartError("data folder " + dir.string() + ": cannot be made" +
                         (error ? " (" + error.message() + ")" : ""));
    }
    // A folder that already existed may belong to another user, so permissions are checked as
    // well: making files in it takes both write and search permission.
    if (::access(dir.c_str(), W_OK | X_OK) != 0) {
        throw StartError("data folder " + dir.string() + ": cannot be written");
    }
    return dir;
}

}  // namespace

DesktopSessionPlatform::DesktopSessionPlatform() = default;

DesktopSessionPlatform::~DesktopSessionPlatform() = default;

DeploymentSettings DesktopSessionPlatform::LoadSettings() {
    return DeploymentSettings::Load();
}

void DesktopSessionPlatform::Connect(engine::GameContext& context, DeploymentSettings& settings,
                                     const CommandLine& options) {
    const std::filesystem::path dataDir = UsableDataDir(options);
    context.SetPreferences(engine::SqlitePreferences::Open(engine::PreferencesFile(dataDir)));
    localLeaderboard_ = LocalLeaderboard::StartIfUnconfigured(settings, dataDir);
    context.SetHttp(std::make_unique<engine::CurlHttpClient>());
}

}  // namespace brimtol
