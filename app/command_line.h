#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/input/hold_control.h"
#include "settings/motion_mode.h"

namespace brimtol {

// The options of the `brimtol` program.
struct CommandLine {
    // Who plays in place of the pointer: nobody, the bot, or a scripted careful or eager
    // player.
    enum class Player { None, Bot, Careful, Eager };

    // --help (-h) or --version: print that and run nothing.
    bool help = false;
    bool version = false;
    bool headless = false;
    // The boot scene, which shows the title and opens Home.
    std::string scene = "Boot";
    int level = 0;
    std::optional<std::uint64_t> seed;
    // Game seconds per frame, in the window too.
    double dt = 1.0 / 60.0;
    std::optional<long> frames;
    bool untilEnd = false;
    std::vector<std::pair<long, long>> holdRanges;
    Player player = Player::None;
    // --hold-mode: how the pointer drives the ball; unset leaves it to the settings.
    std::optional<engine::HoldMode> holdMode;
    // --motion: full effects or calmer ones; unset leaves it to the settings.
    std::optional<MotionMode> motion;
    std::string tracePath;
    // --record FILE: the replay of the attempt (the last that ended, else the one in play).
    std::string recordPath;
    // --replay FILE: that replay's attempt instead of a game of the player's.
    std::string replayPath;
    std::optional<std::string> dataDir;
    std::string levelsPath;
    // --tap X,Y@F: presses at reference-canvas points (press on F, release on F + 1).
    std::vector<std::string> taps;
    // --screenshot-at F:FILE: the picture of frame F (window only).
    std::vector<std::pair<long, std::string>> screenshotsAt;
    // Window only.
    bool fullscreen = false;
    int width = 0;
    int height = 0;
    std::string screenshotPath;
    bool stats = false;
    // --report levels: the level report instead of a game, over `seeds` runs per player and
    // level, written to `outDir`.
    bool report = false;
    int seeds = 20;
    std::string outDir = "levels-report";

    bool HoldsAt(long frame) const;
};

// Parses argv; on a bad option returns nullopt and writes the reason to `error`.
std::optional<CommandLine> ParseCommandLine(int argc, const char* const* argv, std::string& error);
const char* UsageText();
// "brimtol X.Y.Z" and a newline.
const char* VersionText();
// What a program does with the parse before it runs anything: a bad option is said with the
// usage (status 2), --help and --version are answered (status 0); nullopt means run.
std::optional<int> AnswerBeforeRunning(const std::optional<CommandLine>& options,
                                       const std::string& error);

}  // namespace brimtol
