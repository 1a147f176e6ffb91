/*
 * Checks how DeploymentSettings merges layers of JSON text and variables into one set of values,
 * and how it words a refusal. The Parse tests hand over the shipped JSON, an optional user file as
 * path plus text, and a map of environment variables, where a later layer wins over an earlier
 * one. Refused input surfaces as a SettingsError, whose text is compared exactly or searched for
 * leaked codes. Two tests go through Load instead, so they set up a temporary XDG_CONFIG_HOME and
 * must undo their changes to the process environment afterwards.
 */
#include "settings/deployment_settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "settings/embedded_settings.h"

namespace brimtol {
namespace {

namespace fs = std::filesystem;
using Settings = DeploymentSettings;

// Codes of the right forms, distinctive enough to be found in any text that leaks them.
const std::string kPrivateCode = "Zq8W_secretWriteCode_0123456789abcdefghijklm";
// Has 24 characters where the private code has 44. The two forms are not interchangeable: a case
// further down puts the private code under the public key and expects a refusal.
const std::string kPublicCode = "5ec7e7c0de0123456789abcd";

// Stands at the front of the expected refusals. The text is passed to Parse beside this path, so
// no such file has to exist.
const char* const kUserFile = "/home/player/.config/brimtol/settings.json";

// Layers the given text and variables over the real shipped settings. A SettingsError passes
// straight through, which lets RefusalOf wrap a call to this.
Settings WithUserFile(const std::string& text, const Settings::Environment& environment = {}) {
    return Settings::Parse(EmbeddedSettingsJson(), Settings::File{kUserFile, text}, environment);
}

// The message a load refuses with, or "(accepted)".
std::string RefusalOf(const std::function<void()>& load) {
    // Only SettingsError is turned into text. Another exception type leaves this function and
    // fails the test, so a crash of a different kind cannot pass for a refusal.
    try {
        load();
    } catch (const SettingsError& error) {
        return error.what();
    }
    // Reached when the load returned normally. The marker matches none of the expected messages,
    // so input that is wrongly accepted shows up as a plain text mismatch.
    return "(accepted)";
}

TEST(DeploymentSettingsTest, ShippedDefaultsHoldEveryNonSecretSetting) {
    const Settings settings = Settings::Parse(EmbeddedSettingsJson(), std::nullopt, {});
    EXPECT_EQ(settings.leaderboardServiceUrl, "");
    EXPECT_EQ(settings.leaderboardPrivateCode, "");
    EXPECT_EQ(settings.leaderboardPublicCode, "");
    EXPECT_FALSE(settings.leaderboardVerified);
    EXPECT_EQ(settings.internetCheckUrl, "");
    EXPECT_EQ(settings.maxUser, 20);
    EXPECT_EQ(settings.titterAddress, "https://twitter.com/intent/tweet");
    EXPECT_EQ(settings.facebookAddress, "https://www.facebook.com");
    // Checked by length, not by value, so the shipped identifier can change without touching this
    // test. The same 16 characters are demanded of a user file, where they must be decimal digits.
    EXPECT_EQ(settings.fbAppID.size(), 16u);
    EXPECT_FALSE(settings.appUrl.empty());
    EXPECT_FALSE(settings.pictureUrl.empty());
    EXPECT_EQ(settings.textToDisplay, "Hey Guys! Check out my score: ");
    EXPECT_EQ(settings.tweetLanguage, "en");
    EXPECT_EQ(settings.caption, "Check out My New Score: ");
    EXPECT_EQ(settings.description,
              "Enjoy Fun, free games! Challenge yourself or share with friends. Fun and easy to "
              "use games.");
    EXPECT_EQ(settings.replayPageUrl, "");
    EXPECT_EQ(settings.urlOpenerCommand, "xdg-open");
    EXPECT_EQ(settings.holdMode, "hold");
    EXPECT_EQ(settings.motion, "full");
}

TEST(DeploymentSettingsTest, UserFileOverridesDefaultsAndEnvironmentOverridesBoth) {
    // The settings are spread so that each layer is seen to win somewhere: maxUser is in all
    // three, the public code comes from the file alone, and tweetLanguage is left to the shipped
    // text. The first raw literal ends on an open quote and the next begins with the closing one,
    // so the code lands inside a JSON string.
    const Settings settings =
        WithUserFile(R"({"maxUser": 5, "caption": "Mine: ", "leaderboardPublicCode": ")" +
                         kPublicCode + R"(", "leaderboardServiceUrl": "https://board.example",)" +
                         R"("leaderboardVerified": true})",
                     {{"BRIMTOL_MAX_USER", "-1"},
                      {"BRIMTOL_LEADERBOARD_VERIFIED", "false"},
                      {"BRIMTOL_LEADERBOARD_URL", "http://127.0.0.1:8080"},
                      {"BRIMTOL_LEADERBOARD_PRIVATE_CODE", kPrivateCode},
                      {"BRIMTOL_CAPTION", ""}});  // empty counts as unset
    // Shipped 20, then 5 from the file, then -1 from the environment. -1 is the lowest accepted
    // value and means no limit.
    EXPECT_EQ(settings.maxUser, -1);
    EXPECT_EQ(settings.leaderboardServiceUrl, "http://127.0.0.1:8080");
    EXPECT_EQ(settings.leaderboardPrivateCode, kPrivateCode);
    EXPECT_EQ(settings.leaderboardPublicCode, kPublicCode);
    // The empty BRIMTOL_CAPTION neither blanks the caption nor brings the shipped one back; the
    // file's value stays.
    EXPECT_EQ(settings.caption, "Mine: ");
    EXPECT_EQ(settings.tweetLanguage, "en");
    EXPECT_FALSE(settings.leaderboardVerified);
    // The shipped value is false as well, so the check above alone could pass if the file's true
    // were ignored. Without the variable the file's true must come through.
    EXPECT_TRUE(WithUserFile(R"({"leaderboardVerified": true})").leaderboardVerified);
}

// Load itself: the user's file in $XDG_CONFIG_HOME, then every documented variable.
TEST(DeploymentSettingsTest, LoadReadsTheUserFileAndEveryVariable) {
    // One row per variable: what to set and how to read the matching field back. The readers
    // return strings so that the bool and the number can share one comparison with the text that
    // was set, such as "7" for maxUser.
    const struct {
        const char* variable;
        std::string value;
        std::function<std::string(const Settings&)> read;
    } variables[] = {
        {"BRIMTOL_LEADERBOARD_URL", "https://lb.example",
         [](auto& s) { return s.leaderboardServiceUrl; }},
        {"BRIMTOL_LEADERBOARD_PRIVATE_CODE", kPrivateCode,
         [](auto& s) { return s.leaderboardPrivateCode; }},
        {"BRIMTOL_LEADERBOARD_PUBLIC_CODE", kPublicCode,
         [](auto& s) { return s.leaderboardPublicCode; }},
        {"BRIMTOL_LEADERBOARD_VERIFIED", "true",
         [](auto& s) { return std::string(s.leaderboardVerified ? "true" : "false"); }},
        {"BRIMTOL_INTERNET_CHECK_URL", "https://probe.example/ok",
         [](auto& s) { return s.internetCheckUrl; }},
        {"BRIMTOL_MAX_USER", "7", [](auto& s) { return std::to_string(s.maxUser); }},
        {"BRIMTOL_APP_URL", "https://store.example/brimtol", [](auto& s) { return s.appUrl; }},
        {"BRIMTOL_TWITTER_ADDRESS", "https://x.example/intent/tweet",
         [](auto& s) { return s.titterAddress; }},
        {"BRIMTOL_FACEBOOK_ADDRESS", "https://fb.example",
         [](auto& s) { return s.facebookAddress; }},
        {"BRIMTOL_FB_APP_ID", "1234567890123456", [](auto& s) { return s.fbAppID; }},
        {"BRIMTOL_PICTURE_URL", "", [](auto& s) { return s.pictureUrl; }},
        {"BRIMTOL_TEXT_TO_DISPLAY", "Beat this: ", [](auto& s) { return s.textToDisplay; }},
        {"BRIMTOL_TWEET_LANGUAGE", "de", [](auto& s) { return s.tweetLanguage; }},
        {"BRIMTOL_CAPTION", "Caption: ", [](auto& s) { return s.caption; }},
        {"BRIMTOL_DESCRIPTION", "Described.", [](auto& s) { return s.description; }},
        {"BRIMTOL_REPLAY_PAGE_URL", "https://brimtol.example/play/",
         [](auto& s) { return s.replayPageUrl; }},
        {"BRIMTOL_URL_OPENER", "/usr/local/bin/open-link",
         [](auto& s) { return s.urlOpenerCommand; }},
        {"BRIMTOL_HOLD_MODE", "toggle", [](auto& s) { return s.holdMode; }},
        {"BRIMTOL_MOTION", "reduced", [](auto& s) { return s.motion; }},
    };
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a modifiable
    // string and not a literal.
    std::string pattern = (fs::temp_directory_path() / "brimtol-config-XXXXXX").string();
    const fs::path dir = mkdtemp(pattern.data());
    fs::create_directories(dir / "brimtol");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before Load reads it. The file sets pictureUrl because that is the row whose variable
    // is empty.
    std::ofstream(dir / "brimtol" / "settings.json")
        << R"({"pictureUrl": "https://pics.example/p.png"})";
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    for (const auto& v : variables) {
        // An empty value still leaves the variable defined, which is a different state from unset.
        // The BRIMTOL_PICTURE_URL row depends on that.
        setenv(v.variable, v.value.c_str(), 1);
    }

    const Settings settings = Settings::Load();
    // Asked while XDG_CONFIG_HOME still points at the temporary directory, since the path is
    // expected to follow that variable.
    EXPECT_EQ(Settings::UserFilePath(), dir / "brimtol" / "settings.json");
    for (const auto& v : variables) {
        // An empty variable leaves the file's value in place.
        EXPECT_EQ(v.read(settings), v.value.empty() ? "https://pics.example/p.png" : v.value)
            << v.variable;
        // Variables belong to the whole process, so one left behind would reach later tests that
        // call Load. A failed EXPECT does not stop the loop, so the clean-up carries on after a
        // mismatch.
        unsetenv(v.variable);
    }
    unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(dir);
}

TEST(DeploymentSettingsTest, UserFileThatCannotBeReadIsRefusedByName) {
    std::string pattern = (fs::temp_directory_path() / "brimtol-config-XXXXXX").string();
    const fs::path dir = mkdtemp(pattern.data());
    // Makes settings.json itself a directory. The path then exists but cannot be read as a file,
    // and this does not depend on file permissions, which a root user would bypass.
    fs::create_directories(dir / "brimtol" / "settings.json");
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    // The refusal carries the path and the reason but no key, as no settings text was obtained.
    EXPECT_EQ(RefusalOf([] { Settings::Load(); }),
              (dir / "brimtol" / "settings.json").string() + ": cannot be read");
    unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(dir);
}

TEST(DeploymentSettingsTest, MalformedSettingsAreRefusedNamingTheFileAndTheKey) {
    const std::string file = kUserFile;
    // One wording covers a wrong type, a fraction, a value below -1 and one too large: 3000000000
    // is beyond a signed 32-bit integer, whose maximum is 2147483647.
    const std::string count = "must be a whole number, -1 (no limit) or more";
    const std::string onOff = "must be true or false";
    // Messages are compared whole, so prefix, key and reason are all fixed here. A refusal from
    // the file starts with its path, one from a variable with the variable's name. An unknown key
    // is quoted if it consists of letters, like colour, while max_user is withheld because of its
    // underscore.
    const struct {
        std::string userFile;
        Settings::Environment environment;
        std::string message;
    } cases[] = {
        {R"({"colour": "red"})", {}, file + ": colour: unknown setting"},
        {R"({"max_user": 20})",
         {},
         file + ": a key of other than letters (not shown): unknown setting"},
        {R"({"caption": 3})", {}, file + ": caption: must be a string"},
        {R"({"maxUser": "20"})", {}, file + ": maxUser: " + count},
        {R"({"maxUser": 2.5})", {}, file + ": maxUser: " + count},
        {R"({"maxUser": -2})", {}, file + ": maxUser: " + count},
        {R"({"maxUser": 3000000000})", {}, file + ": maxUser: " + count},
        {R"({"maxUser": 1, "maxUser": 2})", {}, file + ": maxUser: given twice"},
        // Numbers beyond every type: the parser's own message would quote them.
        {R"({"maxUser": 1e999})", {}, file + ": maxUser: " + count},
        {R"({"caption": [-1e999]})", {}, file + ": caption: must be a string"},
        {R"({"colour": 1e999})", {}, file + ": colour: unknown setting"},
        {"[1e999]", {}, file + ": must be a JSON object of settings"},
        {"{\n  \"maxUser\": 20,\n", {}, file + ": invalid JSON at line 3, column 1, after maxUser"},
        {"{\"caption\": \"a\" \"maxUser\": 1}",
         {},
         file + ": invalid JSON at line 1, column 25, after caption"},
        {"", {}, file + ": invalid JSON at line 1, column 1"},
        {R"(["maxUser", 20])", {}, file + ": must be a JSON object of settings"},
        {R"({"appUrl": "brimtol.example/app"})",
         {},
         file + ": appUrl: must be an http:// or https:// address"},
        {R"({"facebookAddress": "https://www.facebook.com/"})",
         {},
         file + ": facebookAddress: must not end in \"/\""},
        {R"({"leaderboardServiceUrl": "https://lb.example/"})",
         {},
         file + ": leaderboardServiceUrl: must not end in \"/\""},
        {R"({"fbAppID": "12345"})", {}, file + ": fbAppID: must be 16 decimal digits"},
        {R"({"replayPageUrl": "brimtol.example/play"})",
         {},
         file + ": replayPageUrl: must be an http:// or https:// address"},
        {R"({"replayPageUrl": "https://brimtol.example/#replay="})",
         {},
         file + ": replayPageUrl: must not hold a \"#\""},
        {R"({"urlOpenerCommand": ""})", {}, file + ": urlOpenerCommand: must name a program"},
        {R"({"motion": "calm"})", {}, file + R"(: motion: must be "full" or "reduced")"},
        {R"({"motion": true})", {}, file + ": motion: must be a string"},
        {R"({"leaderboardVerified": "true"})", {}, file + ": leaderboardVerified: " + onOff},
        {R"({"leaderboardVerified": 1})", {}, file + ": leaderboardVerified: " + onOff},
        {R"({"leaderboardVerified": null})", {}, file + ": leaderboardVerified: " + onOff},
        {R"({"leaderboardVerified": 1e999})", {}, file + ": leaderboardVerified: " + onOff},
        {"{}",
         {{"BRIMTOL_LEADERBOARD_VERIFIED", "True"}},
         R"(environment variable BRIMTOL_LEADERBOARD_VERIFIED: must be "true" or "false")"},
        {"{}",
         {{"BRIMTOL_LEADERBOARD_VERIFIED", "1"}},
         R"(environment variable BRIMTOL_LEADERBOARD_VERIFIED: must be "true" or "false")"},
        {"{}",
         {{"BRIMTOL_MOTION", "Reduced"}},
         R"(environment variable BRIMTOL_MOTION: must be "full" or "reduced")"},
        {"{}", {{"BRIMTOL_MAX_USER", "twenty"}}, "environment variable BRIMTOL_MAX_USER: " + count},
        {"{}", {{"BRIMTOL_MAX_USER", "20 "}}, "environment variable BRIMTOL_MAX_USER: " + count},
        {"{}",
         {{"BRIMTOL_APP_URL", "ftp://store"}},
         "environment variable BRIMTOL_APP_URL: must be an http:// or https:// address"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.userFile);
        EXPECT_EQ(RefusalOf([&] { WithUserFile(c.userFile, c.environment); }), c.message);
    }
}

TEST(DeploymentSettingsTest, ShippedSettingsMustBeCompleteAndHoldNoAccessCode) {
    std::string shipped(EmbeddedSettingsJson());
    const auto withExtra = [&](const std::string& field) {
        // Puts the field first by dropping the text up to the opening brace and writing a new one.
        // The comma that follows relies on the shipped object having at least one member.
        return "{" + field + "," + shipped.substr(shipped.find('{') + 1);
    };
    // The public code is given as an empty string and still refused, so the presence of the key is
    // what counts. The last row lacks many settings, and the message names a single one.
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {withExtra(R"("leaderboardPrivateCode": ")" + kPrivateCode + "\""),
         "content/settings.json: leaderboardPrivateCode: access codes do not belong in the "
         "shipped settings"},
        {withExtra(R"("leaderboardPublicCode": "")"),
         "content/settings.json: leaderboardPublicCode: access codes do not belong in the "
         "shipped settings"},
        {R"({"maxUser": 20})", "content/settings.json: leaderboardServiceUrl: missing"},
    };
    for (const auto& c : cases) {
        // With no file and no variables, the shipped text is the one possible source of a refusal.
        EXPECT_EQ(RefusalOf([&] { Settings::Parse(c.text, std::nullopt, {}); }), c.message);
    }
}

TEST(DeploymentSettingsTest, NoMessageQuotesAnAccessCode) {
    const std::string code = kPrivateCode;
    // An empty shipped text stands for the real embedded one. The rows place the code where an
    // error message might quote it: beside another fault, in an unterminated string, before a bad
    // escape, one character too long, inside an array, under the wrong setting, in a variable and
    // as a key.
    const struct {
        std::string shipped;
        std::string userFile;
        Settings::Environment environment;
    } cases[] = {
        {"", R"({"leaderboardPrivateCode": ")" + code + R"(", "colour": 1})", {}},
        {"", R"({"leaderboardPrivateCode": ")" + code, {}},
        {"", R"({"leaderboardPrivateCode": ")" + code + R"(" "maxUser": 3})", {}},
        {"", R"({"leaderboardPrivateCode": ")" + code + R"(\q"})", {}},
        {"", R"({"leaderboardPrivateCode": ")" + code + R"(x"})", {}},
        {"", R"({"leaderboardPrivateCode": [")" + code + R"("]})", {}},
        {"", R"({"leaderboardPublicCode": ")" + code + R"("})", {}},
        {"", R"({"internetCheckUrl": ")" + code + R"("})", {}},
        {"", R"({"fbAppID": ")" + code + R"("})", {}},
        {"", "{}", {{"BRIMTOL_LEADERBOARD_PRIVATE_CODE", code + "!"}}},
        {"", "{}", {{"BRIMTOL_LEADERBOARD_PUBLIC_CODE", code}}},
        {"", "{}", {{"BRIMTOL_INTERNET_CHECK_URL", code}}},
        {R"({"leaderboardPrivateCode": ")" + code + R"("})", "{}", {}},
        // A code put where a key goes, as a pasted file might have it.
        {"", R"({")" + code + R"(": "leaderboardPrivateCode"})", {}},
        {"", R"({")" + code + R"(": 1, ")" + code + R"(": 2})", {}},
        {"", R"({")" + code + R"(": 1e999})", {}},
        {"", R"({")" + code + R"(" 1})", {}},
    };
    for (const auto& c : cases) {
        const std::string shipped =
            c.shipped.empty() ? std::string(EmbeddedSettingsJson()) : c.shipped;
        const std::string message = RefusalOf([&] {
            Settings::Parse(shipped, Settings::File{kUserFile, c.userFile}, c.environment);
        });
        // An accepted load would yield a text without the code and let the two searches below pass
        // for no reason.
        EXPECT_NE(message, "(accepted)");
        // Not the code, nor a recognisable piece of it.
        EXPECT_EQ(message.find(code.substr(0, 12)), std::string::npos);
        // The tail starts at index 32 of 44. A message that quoted just the text leading up to a
        // parse error would hold this end of the code and not its start.
        EXPECT_EQ(message.find(code.substr(code.size() - 12)), std::string::npos);
    }
}

TEST(DeploymentSettingsTest, DebugStringHidesTheAccessCodes) {
    const Settings settings =
        WithUserFile("{}", {{"BRIMTOL_LEADERBOARD_PRIVATE_CODE", kPrivateCode},
                            {"BRIMTOL_LEADERBOARD_PUBLIC_CODE", kPublicCode}});
    const std::string text = settings.DebugString();
    EXPECT_EQ(text.find(kPrivateCode), std::string::npos);
    EXPECT_EQ(text.find(kPublicCode), std::string::npos);
    // The closing newline is part of the search, so nothing may follow "(set)" on that line, not
    // even a shortened code.
    EXPECT_NE(text.find("leaderboardPrivateCode: (set)\n"), std::string::npos);
    // Strings are printed in quotes, which keeps the trailing space of the caption visible. The
    // bool below is printed bare.
    EXPECT_NE(text.find("caption: \"Check out My New Score: \"\n"), std::string::npos);
    EXPECT_NE(text.find("leaderboardVerified: false\n"), std::string::npos);
    // Parsed afresh without variables, because both codes are set in the settings above.
    EXPECT_NE(Settings::Parse(EmbeddedSettingsJson(), std::nullopt, {})
                  .DebugString()
                  .find("leaderboardPublicCode: (not set)\n"),
              std::string::npos);
}

}  // namespace
}  // namespace brimtol
