#include "app/web/browser_session_platform.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "app/web/page_settings_client.h"
#include "engine/platform/web/fetch_http_client.h"
#include "engine/platform/web/web_preferences.h"
#include "services/leaderboard_manager.h"
#include "services/services_manager.h"
#include "settings/embedded_settings.h"

extern "C" {
// brimtol_page_library.js: the page's settings as JSON text, or 0 when the page gave none.
char* brimtol_page_settings();
// brimtol_page_library.js: 1 when the system asks for reduced motion.
int brimtol_page_reduced_motion();
}

namespace brimtol {

namespace {

std::optional<DeploymentSettings::File> PageSettings() {
    char* text = brimtol_page_settings();
    if (text == nullptr) {
        return std::nullopt;
    }
    DeploymentSettings::File file{"the page's settings (the service's /web-config.json)", text};
    std::free(text);
    return file;
}

// The board's part of settings the page got after the game started, for the leaderboard client
// the game's registry holds (the first one, which outlives every scene).
bool TakeBoardSettings(const DeploymentSettings& settings) {
    ServicesManager* services = ServicesManager::Instance();
    LeaderboardManager* board = services != nullptr ? services->LeaderboardManager() : nullptr;
    if (board == nullptr) {
        return false;
    }
    board->leaderboardServiceUrl = settings.leaderboardServiceUrl;
    board->leaderboardPrivateCode = settings.leaderboardPrivateCode;
    board->leaderboardPublicCode = settings.leaderboardPublicCode;
    board->leaderboardVerified = settings.leaderboardVerified;
    board->internetCheckUrl = settings.internetCheckUrl;
    board->maxUser = settings.maxUser;
    return true;
}

}  // namespace

DeploymentSettings BrowserSessionPlatform::LoadSettings() {
    DeploymentSettings settings =
        DeploymentSettings::Parse(EmbeddedSettingsJson(), PageSettings(), {});
    // The player's own wish, told to every page, wins over what the page's settings say.
    if (brimtol_page_reduced_motion() != 0) {
        settings.motion = "reduced";
    }
    return settings;
}

void BrowserSessionPlatform::Connect(engine::GameContext& context, DeploymentSettings& settings,
                                     const CommandLine&) {
    context.SetPreferences(std::make_unique<engine::WebPreferences>());
    context.SetHttp(std::make_unique<PageSettingsClient>(
        std::make_unique<engine::FetchHttpClient>(), settings, TakeBoardSettings));
}

}  // namespace brimtol
