#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "settings/settings_error.h"

// The settings that belong to a deployment rather than to the program: service addresses, the
// leaderboard's access codes, share addresses and texts. Three layers, later ones winning:
//
//   1. content/settings.json, compiled into the program: every setting except the two access
//      codes, which it must not hold;
//   2. the user's file settings.json in the config folder ($XDG_CONFIG_HOME/brimtol, else
//      ~/.config/brimtol), when it exists: any of the settings, access codes included;
//   3. one environment variable per setting (an empty variable counts as unset):
//
//      leaderboardServiceUrl    BRIMTOL_LEADERBOARD_URL
//      leaderboardPrivateCode   BRIMTOL_LEADERBOARD_PRIVATE_CODE
//      leaderboardPublicCode    BRIMTOL_LEADERBOARD_PUBLIC_CODE
//      leaderboardVerified      BRIMTOL_LEADERBOARD_VERIFIED
//      internetCheckUrl         BRIMTOL_INTERNET_CHECK_URL
//      maxUser                  BRIMTOL_MAX_USER
//      appUrl                   BRIMTOL_APP_URL
//      titterAddress            BRIMTOL_TWITTER_ADDRESS
//      facebookAddress          BRIMTOL_FACEBOOK_ADDRESS
//      fbAppID                  BRIMTOL_FB_APP_ID
//      pictureUrl               BRIMTOL_PICTURE_URL
//      textToDisplay            BRIMTOL_TEXT_TO_DISPLAY
//      tweetLanguage            BRIMTOL_TWEET_LANGUAGE
//      caption                  BRIMTOL_CAPTION
//      description              BRIMTOL_DESCRIPTION
//      replayPageUrl            BRIMTOL_REPLAY_PAGE_URL
//      urlOpenerCommand         BRIMTOL_URL_OPENER
//      holdMode                 BRIMTOL_HOLD_MODE
//      motion                   BRIMTOL_MOTION
//
// A file is a JSON object of these keys; an unknown or repeated key, a value of the wrong type or
// form, or text that is not JSON is refused. The access codes are secrets: they are never
// printed, and no message quotes any value.

namespace brimtol {

struct DeploymentSettings {
    // A settings file's text, and the name that messages give it.
    struct File {
        std::string name;
        std::string text;
    };
    // Environment variables by name; names that are not settings are ignored.
    using Environment = std::map<std::string, std::string>;

    // Scheme and host of the leaderboard service, no trailing "/"; empty means the built-in
    // service on this machine.
    std::string leaderboardServiceUrl;
    // Secret write code of the board: empty, or 44 letters, digits and "_".
    std::string leaderboardPrivateCode;
    // Secret read code of the board: empty, or 24 lower-case hexadecimal digits.
    std::string leaderboardPublicCode;
    // Whether the board is a verified one (made with `create-board --verified`): levels count
    // only through replays the service plays, sent with a player key. Told, never guessed from
    // the service's replies; the game's built-in service is always a classic board.
    bool leaderboardVerified = false;
    // What the connectivity probe requests; empty means the leaderboard service's /health.
    std::string internetCheckUrl;
    // Most rows the leaderboard screen shows; -1 means no limit.
    int maxUser = 0;
    // The game's store page: shared on Facebook and opened by the rate button.
    std::string appUrl;
    // Base of the tweet link: the Twitter site's scheme and host followed by "/intent/tweet".
    std::string titterAddress;
    // Scheme and host of the Facebook site, no trailing "/".
    std::string facebookAddress;
    // The game's Facebook application id: 16 decimal digits.
    std::string fbAppID;
    // Picture of the Facebook post; empty leaves it out.
    std::string pictureUrl;
    std::string textToDisplay;
    std::string tweetLanguage;
    std::string caption;
    std::string description;
    // The game's web page, which plays the run a shared link carries after "#replay=": empty (as
    // shipped) or an http:// or https:// address without a fragment. Empty: the desktop game
    // shares no runs; the page gives its own address.
    std::string replayPageUrl;
    // The program that opens links in the browser.
    std::string urlOpenerCommand;
    // How the player drives the ball: "hold" (while the screen is held) or "toggle" (one tap
    // starts the drive, the next stops it), for players who cannot hold.
    std::string holdMode;
    // How much the game moves on its own: "full", or "reduced" for calmer effects (see
    // MotionMode).
    std::string motion;

    // The shipped settings, then the user's file, then the process environment. Throws
    // SettingsError for any layer that cannot be used.
    static DeploymentSettings Load();
    // The same layering from given texts: `shippedJson` stands for content/settings.json.
    static DeploymentSettings Parse(std::string_view shippedJson,
                                    const std::optional<File>& userFile,
                                    const Environment& environment);
    // Where Load looks for the user's file.
    static std::filesystem::path UserFilePath();

    // Every setting on a line of its own, with the access codes shown only as set or not set.
    std::string DebugString() const;
};

}  // namespace brimtol
