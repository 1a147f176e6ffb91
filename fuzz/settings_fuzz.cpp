// The deployment settings loader, fed any text as the user's file and as every environment
// variable. No message quotes a value: every string value is tried again marked, and a marked
// value must never show in a message. Settings it accepts never show their access codes in
// their debug text. Every refusal is one short line.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "settings/deployment_settings.h"
#include "settings/embedded_settings.h"

namespace {

using brimtol::DeploymentSettings;
using fuzz::Require;
using Json = nlohmann::json;

// Has a digit, so no key that holds it is ever named in a message either.
constexpr std::string_view kMarker = "Zq7Marker";
constexpr std::size_t kLongestMessage = 512;
constexpr std::size_t kLongestVariable = 256;

constexpr const char* kVariables[] = {
    "BRIMTOL_LEADERBOARD_URL",
    "BRIMTOL_LEADERBOARD_PRIVATE_CODE",
    "BRIMTOL_LEADERBOARD_PUBLIC_CODE",
    "BRIMTOL_INTERNET_CHECK_URL",
    "BRIMTOL_MAX_USER",
    "BRIMTOL_APP_URL",
    "BRIMTOL_TWITTER_ADDRESS",
    "BRIMTOL_FACEBOOK_ADDRESS",
    "BRIMTOL_FB_APP_ID",
    "BRIMTOL_PICTURE_URL",
    "BRIMTOL_TEXT_TO_DISPLAY",
    "BRIMTOL_TWEET_LANGUAGE",
    "BRIMTOL_CAPTION",
    "BRIMTOL_DESCRIPTION",
    "BRIMTOL_URL_OPENER",
    "BRIMTOL_HOLD_MODE",
};

void Load(const std::optional<std::string>& userFile,
          const DeploymentSettings::Environment& environment) {
    std::optional<DeploymentSettings::File> file;
    if (userFile) {
        file = DeploymentSettings::File{"user.json", *userFile};
    }
    try {
        const DeploymentSettings settings =
            DeploymentSettings::Parse(brimtol::EmbeddedSettingsJson(), file, environment);
        const std::string shown = settings.DebugString();
        for (const std::string* code :
             {&settings.leaderboardPrivateCode, &settings.leaderboardPublicCode}) {
            Require(code->empty() || shown.find(*code) == std::string::npos,
                    "the debug text never shows an access code");
        }
    } catch (const brimtol::SettingsError& error) {
        const std::string_view message = error.what();
        Require(message.find(kMarker) == std::string_view::npos, "no message quotes a value");
        Require(fuzz::IsOneShortLine(message, kLongestMessage), "a refusal is one short line");
    }
}

// The same document with the marker after every string value; keys stay as they are.
Json Marked(const Json& value) {
    if (value.is_string()) {
        return value.get<std::string>() + std::string(kMarker);
    }
    Json marked = value;
    if (value.is_object()) {
        for (const auto& [key, item] : value.items()) {
            marked[key] = Marked(item);
        }
    } else if (value.is_array()) {
        for (std::size_t i = 0; i < value.size(); ++i) {
            marked[i] = Marked(value[i]);
        }
    }
    return marked;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Load(text, {});
    const Json parsed = Json::parse(text, nullptr, false);
    if (!parsed.is_discarded()) {
        Load(Marked(parsed).dump(), {});
    }
    const std::string value = text.substr(0, kLongestVariable) + std::string(kMarker);
    for (const char* variable : kVariables) {
        Load(std::nullopt, {{variable, value}});
    }
    return 0;
}
