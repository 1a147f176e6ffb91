/*
 * Turns up to three layers of settings text into one DeploymentSettings object. The table
 * kSettings drives the work: a row ties a JSON key and an environment variable to a member
 * pointer, a check and a secret mark, and the file, environment and debug loops all walk it. Parse
 * applies the layers in order to the same object, so a later value overwrites an earlier one.
 * Values reach their fields through the Store functions, which check before they write. The first
 * problem found ends the load with a SettingsError.
 */
#include "settings/deployment_settings.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <utility>
#include <variant>

#include "engine/data/strict_json.h"
#include "engine/input/hold_control.h"
#include "engine/platform/user_directories.h"
#include "settings/embedded_settings.h"
#include "settings/motion_mode.h"

namespace brimtol {
namespace {

using Json = nlohmann::json;
using Settings = DeploymentSettings;
namespace fs = std::filesystem;

// Only a name for messages: the shipped text comes from the embedded copy, and no file is opened
// under this name.
constexpr const char* kShippedName = "content/settings.json";
constexpr const char* kCountProblem = "must be a whole number, -1 (no limit) or more";
constexpr const char* kSwitchProblem = "must be true or false";
constexpr const char* kSwitchTextProblem = "must be \"true\" or \"false\"";

// Why a text cannot be used, or nullptr when it can. Never quotes the value.
using Check = const char* (*)(std::string_view value);

// Compares characters directly, so the result does not depend on the locale, and a negative char
// is simply not a digit.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsLowerHex(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f');
}

bool IsCodeCharacter(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// The length test is what refuses an empty text, because std::all_of is true for an empty range.
bool Consists(std::string_view value, std::size_t length, bool (*allowed)(char)) {
    return value.size() == length && std::all_of(value.begin(), value.end(), allowed);
}

const char* AnyText(std::string_view) {
    return nullptr;
}

const char* ProgramName(std::string_view value) {
    return value.empty() ? "must name a program" : nullptr;
}

const char* WebAddress(std::string_view value) {
    return value.starts_with("http://") || value.starts_with("https://")
               ? nullptr
               : "must be an http:// or https:// address";
}

const char* OptionalWebAddress(std::string_view value) {
    return value.empty() ? nullptr : WebAddress(value);
}

// Paths are appended to a site's address, so it has to end with the host.
const char* SiteAddress(std::string_view value) {
    if (const char* problem = WebAddress(value)) {
        return problem;
    }
    // Joining "/dialog/feed" to an address that ends in "/" would give "//dialog/feed".
    return value.ends_with('/') ? "must not end in \"/\"" : nullptr;
}

const char* OptionalSiteAddress(std::string_view value) {
    return value.empty() ? nullptr : SiteAddress(value);
}

// Empty passes, so a user file may state outright that there is no code. Any other text needs
// exactly 44 allowed characters.
const char* PrivateCode(std::string_view value) {
    return value.empty() || Consists(value, 44, IsCodeCharacter)
               ? nullptr
               : "must be 44 letters, digits or \"_\"";
}

const char* PublicCode(std::string_view value) {
    return value.empty() || Consists(value, 24, IsLowerHex)
               ? nullptr
               : "must be 24 lower-case hexadecimal digits";
}

// Has no exception for empty text, unlike the codes, so the layer that gives this setting must
// give a full id.
const char* AppId(std::string_view value) {
    return Consists(value, 16, IsDigit) ? nullptr : "must be 16 decimal digits";
}

// A shared run's link is this address and a fragment of its own.
const char* ReplayPage(std::string_view value) {
    if (const char* problem = OptionalWebAddress(value)) {
        return problem;
    }
    return value.find('#') == std::string_view::npos ? nullptr : "must not hold a \"#\"";
}

const char* HoldModeName(std::string_view value) {
    return engine::HoldControl::ModeNamed(value) ? nullptr : "must be \"hold\" or \"toggle\"";
}

const char* MotionName(std::string_view value) {
    return MotionModeNamed(value) ? nullptr : "must be \"full\" or \"reduced\"";
}

// One row of the table. The alternative held in `field` decides how a value is read and which
// Store function may write it; calling the wrong one would make std::get throw
// std::bad_variant_access.
struct Setting {
    std::string_view key;
    std::string_view variable;
    // Texts are checked by `check`; whole numbers are counts where -1 means no limit; switches
    // are JSON's true and false (in the environment, "true" and "false").
    std::variant<std::string Settings::*, int Settings::*, bool Settings::*> field;
    // Only StoreText calls this, so rows for counts and switches leave the default in place.
    Check check = AnyText;
    // Bars the key from the shipped file and keeps its value out of DebugString.
    bool secret = false;
};

// A new setting needs a row here, a field in the struct and, unless it is secret, an entry in the
// shipped JSON, since ApplyFile refuses shipped settings that lack one. Row order is the order of
// DebugString's lines and decides which missing key is reported first.
const Setting kSettings[] = {
    {"leaderboardServiceUrl", "BRIMTOL_LEADERBOARD_URL", &Settings::leaderboardServiceUrl,
     OptionalSiteAddress},
    {"leaderboardPrivateCode", "BRIMTOL_LEADERBOARD_PRIVATE_CODE",
     &Settings::leaderboardPrivateCode, PrivateCode, true},
    {"leaderboardPublicCode", "BRIMTOL_LEADERBOARD_PUBLIC_CODE", &Settings::leaderboardPublicCode,
     PublicCode, true},
    {"leaderboardVerified", "BRIMTOL_LEADERBOARD_VERIFIED", &Settings::leaderboardVerified},
    {"internetCheckUrl", "BRIMTOL_INTERNET_CHECK_URL", &Settings::internetCheckUrl,
     OptionalWebAddress},
    {"maxUser", "BRIMTOL_MAX_USER", &Settings::maxUser},
    {"appUrl", "BRIMTOL_APP_URL", &Settings::appUrl, WebAddress},
    {"titterAddress", "BRIMTOL_TWITTER_ADDRESS", &Settings::titterAddress, WebAddress},
    {"facebookAddress", "BRIMTOL_FACEBOOK_ADDRESS", &Settings::facebookAddress, SiteAddress},
    {"fbAppID", "BRIMTOL_FB_APP_ID", &Settings::fbAppID, AppId},
    {"pictureUrl", "BRIMTOL_PICTURE_URL", &Settings::pictureUrl, OptionalWebAddress},
    {"textToDisplay", "BRIMTOL_TEXT_TO_DISPLAY", &Settings::textToDisplay},
    {"tweetLanguage", "BRIMTOL_TWEET_LANGUAGE", &Settings::tweetLanguage},
    {"caption", "BRIMTOL_CAPTION", &Settings::caption},
    {"description", "BRIMTOL_DESCRIPTION", &Settings::description},
    {"replayPageUrl", "BRIMTOL_REPLAY_PAGE_URL", &Settings::replayPageUrl, ReplayPage},
    {"urlOpenerCommand", "BRIMTOL_URL_OPENER", &Settings::urlOpenerCommand, ProgramName},
    {"holdMode", "BRIMTOL_HOLD_MODE", &Settings::holdMode, HoldModeName},
    {"motion", "BRIMTOL_MOTION", &Settings::motion, MotionName},
};

const Setting* Find(std::string_view key) {
    for (const Setting& setting : kSettings) {
        if (setting.key == key) {
            return &setting;
        }
    }
    return nullptr;
}

// A key as a message names it: a setting's name or a misspelt one, which are letters only. Any
// other key is not shown, since it may be a value put where a key goes, an access code even.
std::string ShownKey(std::string_view key) {
    // The limit lies below the 44 characters of a private code, so even a code made of letters
    // alone is not shown.
    constexpr std::size_t kLongest = 40;
    const bool letters =
        !key.empty() && key.size() <= kLongest && std::all_of(key.begin(), key.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        });
    return letters ? std::string(key) : "a key of other than letters (not shown)";
}

// Being [[noreturn]] matters to the callers: StoreCount and StoreSwitch dereference their optional
// right after a failed check would have thrown.
[[noreturn]] void Fail(const std::string& where, const std::string& problem) {
    throw SettingsError(where + ": " + problem);
}

// What a setting says of a value of the wrong type.
const char* TypeProblem(const Setting& setting) {
    if (std::holds_alternative<int Settings::*>(setting.field)) {
        return kCountProblem;
    }
    if (std::holds_alternative<bool Settings::*>(setting.field)) {
        return kSwitchProblem;
    }
    return "must be a string";
}

// A number too large for any type, or nesting too deep to read, stops the parse inside the value
// of `key` (none: outside every setting). It is refused as that setting refuses any value it
// cannot use.
std::string UnusableValueMessage(const std::string& fileName, const std::string* key) {
    if (key == nullptr) {
        return fileName + ": must be a JSON object of settings";
    }
    const Setting* setting = Find(*key);
    if (setting == nullptr) {
        return fileName + ": " + ShownKey(*key) + ": unknown setting";
    }
    // The key can be shown as it is, because Find has just matched it to a name in the table.
    return fileName + ": " + *key + ": " + TypeProblem(*setting);
}

// A refused parse names the spot and the setting being read, never the text around it, which
// may be an access code. Repeated keys are refused: only one of them would count.
Json ParseFile(const Settings::File& file) {
    using Kind = engine::StrictJson::Error::Kind;
    try {
        return engine::StrictJson::Parse(file.text);
    } catch (const engine::StrictJson::Error& error) {
        // Settings are top-level members, so only the first step of the error's path is needed.
        // The result is nullptr when the path is empty or that step is not a string.
        const std::string* key =
            error.path().empty() ? nullptr : std::get_if<std::string>(&error.path().front());
        switch (error.kind()) {
            case Kind::Syntax:
                throw SettingsError(file.name + ": invalid JSON at line " +
                                    std::to_string(error.line()) + ", column " +
                                    std::to_string(error.column()) +
                                    (key != nullptr ? ", after " + ShownKey(*key) : ""));
            // Needs no break, since Fail always throws.
            case Kind::RepeatedKey:
                Fail(file.name + ": " + (key != nullptr ? ShownKey(*key) : std::string()),
                     "given twice");
            case Kind::TooDeep:
            case Kind::NumberTooLarge:
            case Kind::TooManyMembers:
            case Kind::TooManyValues:
                throw SettingsError(UnusableValueMessage(file.name, key));
        }
        // Reached only for a kind that no case handles; passing the error on keeps the function
        // from ending without a value.
        throw;
    }
}

void StoreText(Settings& settings, const Setting& setting, std::string value,
               const std::string& where) {
    // The check runs before the move, so a refused value leaves the field as the earlier layer set
    // it.
    if (const char* problem = setting.check(value)) {
        Fail(where, problem);
    }
    settings.*std::get<std::string Settings::*>(setting.field) = std::move(value);
}

void StoreCount(Settings& settings, const Setting& setting, std::optional<std::int64_t> value,
                const std::string& where) {
    // An empty optional means the value was no whole number and shares the range's message. The
    // comparison is made in 64 bits before narrowing: with a 32-bit int, 2147483647 is stored and
    // 2147483648 is refused instead of wrapping.
    if (!value || *value < -1 || *value > std::numeric_limits<int>::max()) {
        Fail(where, kCountProblem);
    }
    settings.*std::get<int Settings::*>(setting.field) = static_cast<int>(*value);
}

std::optional<std::int64_t> JsonWholeNumber(const Json& value) {
    // The unsigned test has to come first, because is_number_integer is true for unsigned values
    // too. A value of 9223372036854775808 then gives nullopt rather than turning negative, and a
    // floating-point 5.0 fails both tests.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return static_cast<std::int64_t>(number);
        }
    } else if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    return std::nullopt;
}

std::optional<std::int64_t> TextWholeNumber(std::string_view text) {
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // std::from_chars stops at the first character it cannot use, so the end is compared as well:
    // "-1" gives -1, while "12x" and "5.0" stop early and are refused. An empty text, a leading
    // space or a "+" is an error from the start.
    if (error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return number;
}

// The caller supplies the wording because the accepted forms differ: bare true or false in JSON,
// the words as text in the environment.
void StoreSwitch(Settings& settings, const Setting& setting, std::optional<bool> value,
                 const std::string& where, const char* problem) {
    if (!value) {
        Fail(where, problem);
    }
    settings.*std::get<bool Settings::*>(setting.field) = *value;
}

// Matches exactly, so "1", "TRUE" or "true " give nullopt and are refused by StoreSwitch.
std::optional<bool> TextSwitch(std::string_view text) {
    if (text == "true" || text == "false") {
        return text == "true";
    }
    return std::nullopt;
}

void StoreJson(Settings& settings, const Setting& setting, const Json& value,
               const std::string& where) {
    // The setting's type chooses the branch, not the JSON value's. A quoted "5" for maxUser is
    // therefore refused in a file, although the same text is accepted from the environment.
    if (std::holds_alternative<int Settings::*>(setting.field)) {
        StoreCount(settings, setting, JsonWholeNumber(value), where);
    } else if (std::holds_alternative<bool Settings::*>(setting.field)) {
        StoreSwitch(settings, setting,
                    value.is_boolean() ? std::optional(value.get<bool>()) : std::nullopt, where,
                    kSwitchProblem);
    } else if (value.is_string()) {
        StoreText(settings, setting, value.get<std::string>(), where);
    } else {
        Fail(where, "must be a string");
    }
}

// The shipped file must hold every setting except the access codes, so that it alone gives a
// working program; the user's file may hold any of them.
void ApplyFile(Settings& settings, const Settings::File& file, bool shipped) {
    const Json json = ParseFile(file);
    // Well-formed JSON of another shape, such as [] or 5, parses without error and is stopped
    // here.
    if (!json.is_object()) {
        throw SettingsError(file.name + ": must be a JSON object of settings");
    }
    for (const auto& [key, value] : json.items()) {
        const Setting* setting = Find(key);
        const std::string where = file.name + ": " + ShownKey(key);
        if (setting == nullptr) {
            Fail(where, "unknown setting");
        }
        // Tested before the value is looked at, so even an empty access code is refused in the
        // shipped settings.
        if (shipped && setting->secret) {
            Fail(where, "access codes do not belong in the shipped settings");
        }
        StoreJson(settings, *setting, value, where);
    }
    // Runs after the members are stored, so a bad value or unknown key is reported ahead of a
    // missing one. For the user's file this loop changes nothing.
    for (const Setting& setting : kSettings) {
        if (shipped && !setting.secret && !json.contains(setting.key)) {
            Fail(file.name + ": " + std::string(setting.key), "missing");
        }
    }
}

void ApplyEnvironment(Settings& settings, const Settings::Environment& environment) {
    for (const Setting& setting : kSettings) {
        const auto found = environment.find(std::string(setting.variable));
        // An empty variable cannot clear a setting: with BRIMTOL_PICTURE_URL set to "", the
        // picture from the files stays.
        if (found == environment.end() || found->second.empty()) {
            continue;
        }
        const std::string where = "environment variable " + std::string(setting.variable);
        if (std::holds_alternative<int Settings::*>(setting.field)) {
            StoreCount(settings, setting, TextWholeNumber(found->second), where);
        } else if (std::holds_alternative<bool Settings::*>(setting.field)) {
            StoreSwitch(settings, setting, TextSwitch(found->second), where, kSwitchTextProblem);
        } else {
            StoreText(settings, setting, found->second, where);
        }
    }
}

std::optional<Settings::File> ReadUserFile(const fs::path& path) {
    const std::string name = path.string();
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    // Must come before the test of `error`, which may also be set when the path does not exist. A
    // missing file is normal and just leaves this layer out.
    if (status.type() == fs::file_type::not_found) {
        return std::nullopt;
    }
    // fs::status follows symbolic links, so a link to a regular file is accepted, while a folder
    // of this name is refused.
    if (error || status.type() != fs::file_type::regular) {
        throw SettingsError(name + ": cannot be read");
    }
    std::ifstream in(path, std::ios::binary);
    std::string text(std::istreambuf_iterator<char>(in), {});
    // A failed open sets failbit without eofbit and is caught here, so an unreadable file is not
    // taken for an empty one.
    if (!in.good() && !in.eof()) {
        throw SettingsError(name + ": cannot be read");
    }
    return Settings::File{name, std::move(text)};
}

// A text as a JSON string; bytes that are not UTF-8 show as replacement characters.
std::string Quoted(const std::string& text) {
    // Dumping escapes line breaks, which keeps each setting on one line in DebugString. Without
    // the replace handler, bytes that are not UTF-8 would make dump throw.
    return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
}

Settings::Environment ProcessEnvironment() {
    Settings::Environment environment;
    for (const Setting& setting : kSettings) {
        const std::string variable(setting.variable);
        // An unset variable gives a null pointer and gets no entry. One that is set but empty is
        // copied and then skipped by ApplyEnvironment.
        if (const char* value = std::getenv(variable.c_str())) {
            environment[variable] = value;
        }
    }
    return environment;
}

}  // namespace

Settings Settings::Load() {
    // The user's file is read before Parse starts, so one that cannot be read fails the load
    // before any layer is applied.
    return Parse(EmbeddedSettingsJson(), ReadUserFile(UserFilePath()), ProcessEnvironment());
}

// With maxUser 10 in the shipped text, 50 in the user's file and "20" in the environment, the
// result is 20. Each layer must be valid by itself: a bad value in the user's file still throws
// when a variable would have replaced it.
Settings Settings::Parse(std::string_view shippedJson, const std::optional<File>& userFile,
                         const Environment& environment) {
    Settings settings;
    ApplyFile(settings, File{kShippedName, std::string(shippedJson)}, true);
    if (userFile) {
        ApplyFile(settings, *userFile, false);
    }
    ApplyEnvironment(settings, environment);
    return settings;
}

fs::path Settings::UserFilePath() {
    return engine::ResolveConfigDir() / "settings.json";
}

std::string Settings::DebugString() const {
    std::string text;
    for (const Setting& setting : kSettings) {
        std::string shown;
        if (const auto* count = std::get_if<int Settings::*>(&setting.field)) {
            // `count` points to the member pointer inside the variant, so this reads as
            // this->*(*count).
            shown = std::to_string(this->**count);
        } else if (const auto* on = std::get_if<bool Settings::*>(&setting.field)) {
            shown = this->**on ? "true" : "false";
        } else {
            const std::string& value = this->*std::get<std::string Settings::*>(setting.field);
            // The secret mark is tested before Quoted is called, so an access code never enters
            // the text.
            shown = setting.secret ? (value.empty() ? "(not set)" : "(set)") : Quoted(value);
        }
        text += std::string(setting.key) + ": " + shown + "\n";
    }
    return text;
}

}  // namespace brimtol
