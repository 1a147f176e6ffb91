/*
 * Starts the game program as a separate process and judges it by what it leaves behind: exit
 * status, stdout, stderr, trace file and folders on disk. The tests build a command line on the
 * fixture's dir, hand it to RunBrimtol with an optional second argument for the environment, and
 * read the result back as JSON or plain text. Traces are compared as whole strings, which works
 * because the compared runs share their seed, level and frame count.
 */
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/content/cli_support.h"

namespace {

namespace fs = std::filesystem;
using cli::FirstLine;
using cli::ReadAll;
using cli::RunBrimtol;
using cli::RunResult;
using HeadlessCliTest = cli::CliTest;

// Both runs get the same data folder and no --level, so the level saved by the first run is what
// decides the level of the second.
TEST_F(HeadlessCliTest, BotCompletesLevelOneThenTheNextRunPlaysLevelTwo) {
    const std::string common = "--headless --bot --until-end --seed 3 --data-dir " + dir.string();
    const RunResult first = RunBrimtol(common);
    ASSERT_EQ(first.status, 0);
    const auto one = nlohmann::json::parse(first.out);
    EXPECT_EQ(one["level"], 1);
    EXPECT_EQ(one["result"], "completed");
    // Compared with each other, not with a number, so a change to the level's ring count does not
    // break the test.
    EXPECT_EQ(one["ringsBroken"], one["totalRings"]);
    EXPECT_EQ(one["savedLevel"], 2);
    EXPECT_EQ(one["seed"], 3);

    // The second run's status is not looked at: output that is not JSON makes parse throw, which
    // fails the test as well.
    const auto two = nlohmann::json::parse(RunBrimtol(common).out);
    EXPECT_EQ(two["level"], 2);
}

TEST_F(HeadlessCliTest, StatsMeasureTheStartUpToTheFirstFrame) {
    // The clock starts before the process is launched and is read after it has ended, so wallMs
    // spans its whole life and is an upper bound for the start-up time it reports.
    const auto launched = std::chrono::steady_clock::now();
    const RunResult run =
        RunBrimtol("--headless --frames 90 --seed 1 --stats --data-dir " + dir.string());
    const double wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - launched)
            .count();
    ASSERT_EQ(run.status, 0);
    const auto stats = nlohmann::json::parse(run.out);
    // Strictly above zero, so a figure that was never filled in fails.
    EXPECT_GT(stats["firstFrameMs"].get<double>(), 0.0);
    EXPECT_LT(stats["firstFrameMs"].get<double>(), wallMs);
    EXPECT_EQ(stats["frames"], 90);
}

TEST_F(HeadlessCliTest, TraceHasOneLinePerFrameWithTheDocumentedKeys) {
    const fs::path trace = dir / "trace.jsonl";
    const RunResult run =
        RunBrimtol("--headless --frames 30 --hold 5-20 --seed 1 --level 1 --data-dir " +
                   dir.string() + " --trace " + trace.string());
    ASSERT_EQ(run.status, 0);
    std::ifstream in(trace);
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) {
        const auto frame = nlohmann::json::parse(line);
        // Raised before the comparison because frames count from 1: the first line must hold frame
        // 1, the last frame 30.
        ++lines;
        EXPECT_EQ(frame["frame"], lines);
        for (const char* key :
             {"time", "ballY", "velocity", "playerState", "gameState", "meter", "immortal",
              "ringsBroken", "cameraY", "scene", "view", "pillarYaw"}) {
            EXPECT_TRUE(frame.contains(key)) << key;
        }
        // The 12 keys listed above and "frame" make 13, so a key added to the trace fails here
        // until it is listed too.
        EXPECT_EQ(frame.size(), 13u);
    }
    // An absent or empty trace skips the loop and its checks; this count is what catches it.
    EXPECT_EQ(lines, 30);
}

TEST_F(HeadlessCliTest, BadInputExitsWithStatusTwoAndTouchesNoSavedData) {
    const fs::path levels = dir / "levels.json";
    std::ofstream(levels) << R"({"levels": [{"minLevel": 1}]})";
    const fs::path deadly = dir / "deadly.json";
    // One entry covers levels 1 to 2147483647 and fills in its fields, so that loading gets as far
    // as the slice numbers. A ring of 8 slices takes 0 to 7: the 0 passes and the 99 does not,
    // which is why the expected message points at index [1].
    std::ofstream(deadly) << R"({"levels": [{"minLevel": 1, "maxLevel": 2147483647,
        "playerColor": "#FF3B6B", "deadlyPartColor": "#1B1B2F", "backgroundTopColor": "#FFF4E0",
        "backgroundBottomColor": "#FFD6B8", "minCenterPillarRotatingSpeed": 30,
        "maxCenterPillarRotatingSpeed": 30, "minCenterPillarRotatingTime": 2,
        "maxCenterPillarRotatingTime": 3,
        "stacks": [{"minStackNumber": 4, "maxStackNumber": 4, "stackType": "STACK_8_PARTS",
                    "stackColor": "#1FAFA3", "firstStackAngle": 0, "rotationChangeAmount": 4,
                    "listIndexOfDeadlyPart": [0, 99]}]}]})";
    // Named here but not created, so that its absence after the loop shows that no failed run made
    // it.
    const fs::path data = dir / "data";
    const fs::path notAFolder = dir / "plain-file";
    std::ofstream(notAFolder) << "not a folder";
    const std::string dataDir = " --data-dir " + data.string();
    const std::string count = "must be a whole number, -1 (no limit) or more";
    // Must stay in step with the XDG_CONFIG_HOME passed in the loop: the game looks for
    // brimtol/settings.json below that folder.
    const std::string userFile = (dir / "config" / "brimtol" / "settings.json").string();
    const struct {
        std::string arguments;
        // The user's settings file; none when empty.
        std::string settings;
        // A NAME=value assignment placed after XDG_CONFIG_HOME for the run; none when empty.
        std::string environment;
        // What the first line on stderr starts with, after "brimtol: ".
        std::string message;
        // A value given that no message may quote.
        std::string secret;
    } cases[] = {
        {"--headless --levels " + levels.string() + dataDir, "", "", levels.string() + ": ", ""},
        {"--headless --levels " + (dir / "none.json").string() + dataDir, "", "",
         (dir / "none.json").string() + ": cannot be opened", ""},
        {"--headless --frames -3" + dataDir, "", "", "bad value for --frames", ""},
        {"--headless --hold 9-2" + dataDir, "", "", "bad value for --hold", ""},
        {"--headless --no-such-option", "", "", "unknown option", ""},
        {"--headless --frames 2" + dataDir, "", "BRIMTOL_MAX_USER=abcdef",
         "environment variable BRIMTOL_MAX_USER: " + count, "abcdef"},
        {"--headless --frames 2" + dataDir, R"({"maxUser": "notANumber"})", "",
         userFile + ": maxUser: " + count, "notANumber"},
        {"--headless --frames 2" + dataDir, R"({"maxUser": 1e999})", "",
         userFile + ": maxUser: " + count, "1e999"},
        {"--headless --frames 2 --trace " + (dir / "no" / "trace.jsonl").string() + dataDir, "", "",
         "cannot write the trace file " + (dir / "no" / "trace.jsonl").string(), ""},
        {"--headless --scene Nowhere" + dataDir, "", "", "--scene: no scene named \"Nowhere\"", ""},
        {"--headless --frames 2 --data-dir " + notAFolder.string(), "", "",
         "data folder " + notAFolder.string() + ": cannot be made", ""},
        {"--headless --hold-mode sometimes" + dataDir, "", "", "bad value for --hold-mode", ""},
        {"--headless --player clumsy" + dataDir, "", "", "bad value for --player", ""},
        {"--headless --hold-mode toggle --player eager" + dataDir, "", "",
         "--hold-mode toggle: the built-in players hold", ""},
        {"--headless --frames 2" + dataDir, R"({"holdMode": "sometimes"})", "",
         userFile + ": holdMode: must be \"hold\" or \"toggle\"", "sometimes"},
        {"--headless --frames 2" + dataDir, "", "BRIMTOL_HOLD_MODE=always",
         "environment variable BRIMTOL_HOLD_MODE: must be \"hold\" or \"toggle\"", "always"},
        {"--headless --motion still" + dataDir, "", "", "bad value for --motion", ""},
        {"--headless --frames 2" + dataDir, R"({"motion": "slow"})", "",
         userFile + ": motion: must be \"full\" or \"reduced\"", "slow"},
        {"--headless --frames 2" + dataDir, "", "BRIMTOL_MOTION=calm",
         "environment variable BRIMTOL_MOTION: must be \"full\" or \"reduced\"", "calm"},
        // Levels count from 1.
        {"--headless --level 0" + dataDir, "", "", "bad value for --level: \"0\"", ""},
        {"--headless --level -3" + dataDir, "", "", "bad value for --level: \"-3\"", ""},
        // A deadly slice number that names no slice of its ring.
        {"--headless --levels " + deadly.string() + dataDir, "", "",
         deadly.string() + ": entry 0: stacks[0].listIndexOfDeadlyPart[1]: must be from 0 to 7 " +
             "(the slices of a STACK_8_PARTS ring), not 99",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments + " " + c.settings + " " + c.environment);
        // Clears the settings of the case before. Without this the file with 1e999 would still be
        // there for the trace file case that follows it, and its maxUser message would come
        // instead of the expected one.
        fs::remove_all(dir / "config");
        if (!c.settings.empty()) {
            fs::create_directories(dir / "config" / "brimtol");
            std::ofstream(userFile) << c.settings;
        }
        // XDG_CONFIG_HOME is set even for cases without a settings file, which keeps the settings
        // of whoever runs the tests out of the result.
        const RunResult run = RunBrimtol(
            c.arguments, "XDG_CONFIG_HOME=" + (dir / "config").string() + " " + c.environment);
        EXPECT_EQ(run.status, 2);
        // rfind with position 0 can match only at the start, so this is a "starts with" test: it
        // gives 0 on a match and npos otherwise. Details may follow the expected text.
        EXPECT_EQ(FirstLine(run.err).rfind("brimtol: " + c.message, 0), 0u) << run.err;
        if (!c.secret.empty()) {
            // Here the whole of stderr is compared, so nothing may follow the message, on that
            // line or on another. The search below also fails if the expected text in the table
            // itself quotes the value.
            EXPECT_EQ(run.err, "brimtol: " + c.message + "\n");
            EXPECT_EQ(run.err.find(c.secret), std::string::npos);
        }
        EXPECT_EQ(run.out, "");
    }
    EXPECT_FALSE(fs::exists(data));
    // The run that was given this file as its data folder must not have replaced or emptied it.
    EXPECT_EQ(ReadAll(notAFolder), "not a folder");
}

// The default data folder under a umask that takes nothing away: every folder the game makes on
// the way to it is its owner's alone, as the data folder itself is.
TEST_F(HeadlessCliTest, MissingParentsOfTheDataFolderAreMadePrivate) {
    // The child process inherits the umask. A strict one such as 077 would turn a folder asked for
    // with mode 0777 into 0700 and hide the mistake; with 0 the requested mode shows as it is. The
    // old value is put back before the first assertion, since a failing ASSERT leaves the test at
    // once.
    const mode_t previous = ::umask(0);
    // No --data-dir here: with both variables unset by -u, the game has to work out the folder
    // from HOME.
    const RunResult run = RunBrimtol("--headless --frames 2",
                                     "-u XDG_DATA_HOME -u BRIMTOL_DATA_DIR HOME=" + dir.string());
    ::umask(previous);
    ASSERT_EQ(run.status, 0) << run.err;
    for (const fs::path& folder :
         {dir / ".local", dir / ".local" / "share", dir / ".local" / "share" / "brimtol"}) {
        // Equality with 0700, not a test for single bits, so any right for group or others fails,
        // and so does a folder that was not made.
        EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all) << folder;
    }
}

// In toggle mode a press starts the drive and the next press stops it; releases do nothing. The
// ball then plays exactly as if the pointer had been held from the one press to the other.
TEST_F(HeadlessCliTest, TogglePressesDriveAsAHoldFromOnePressToTheNext) {
    const std::string common = "--headless --scene Ingame --level 1 --seed 1 --frames 150";
    const std::string settingsHome = "XDG_CONFIG_HOME=" + (dir / "config").string();
    fs::create_directories(dir / "config" / "brimtol");
    std::ofstream(dir / "config" / "brimtol" / "settings.json") << R"({"holdMode": "toggle"})";
    // Plays once and returns the trace as text. The runs write to the same path, so the text is
    // read before the next run. Without toggleSettings the configuration folder is one that holds
    // no settings, which leaves the command line and the defaults to decide.
    const auto trace = [&](const std::string& arguments, bool toggleSettings) {
        const fs::path file = dir / "trace.jsonl";
        const RunResult run = RunBrimtol(common + " " + arguments + " --data-dir " +
                                             (dir / "data").string() + " --trace " + file.string(),
                                         toggleSettings ? settingsHome : "XDG_CONFIG_HOME=/none");
        EXPECT_EQ(run.status, 0) << arguments << run.err;
        return ReadAll(file);
    };
    // In the first case the one-frame presses at 30 and 60 start and stop the drive, which equals
    // a hold from 30 to 59, as the press at 60 already ends it. In the second the release after 45
    // does nothing and no second press comes, so the drive lasts to the final frame, 150.
    const struct {
        std::string arguments;
        bool toggleSettings;
        // The same play in hold mode.
        std::string held;
    } cases[] = {
        {"--hold-mode toggle --hold 30-30,60-60", false, "--hold 30-59"},
        {"--hold-mode toggle --hold 30-45", false, "--hold 30-150"},
        {"--hold 30-30,60-60", true, "--hold 30-59"},
        // The command line wins over the settings.
        {"--hold-mode hold --hold 30-45", true, "--hold 30-45"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(trace(c.arguments, c.toggleSettings), trace(c.held, false));
    }
    // The same presses must play differently in the two modes; otherwise the equalities above
    // could hold merely because holding leaves no mark on the trace.
    EXPECT_NE(trace("--hold-mode toggle --hold 30-30,60-60", false),
              trace("--hold 30-30,60-60", false));
}

// Reduced motion is asked for on the command line or in the settings file, the command line
// winning; the camera eases down more gently, so a drive's trace shows which mode played.
TEST_F(HeadlessCliTest, MotionModeComesFromTheCommandLineOverTheSettings) {
    const std::string common =
        "--headless --scene Ingame --level 1 --seed 1 --frames 150 --hold 30-90";
    const std::string settingsHome = "XDG_CONFIG_HOME=" + (dir / "config").string();
    fs::create_directories(dir / "config" / "brimtol");
    std::ofstream(dir / "config" / "brimtol" / "settings.json") << R"({"motion": "reduced"})";
    // As with the toggle runs, the settings file is seen only when reducedSettings is set.
    const auto trace = [&](const std::string& arguments, bool reducedSettings) {
        const fs::path file = dir / "trace.jsonl";
        const RunResult run = RunBrimtol(common + " " + arguments + " --data-dir " +
                                             (dir / "data").string() + " --trace " + file.string(),
                                         reducedSettings ? settingsHome : "XDG_CONFIG_HOME=/none");
        EXPECT_EQ(run.status, 0) << arguments << run.err;
        return ReadAll(file);
    };
    const std::string full = trace("", false);
    const std::string reduced = trace("--motion reduced", false);
    // The two comparisons below mean something only if the modes give different traces.
    EXPECT_NE(reduced, full);
    EXPECT_EQ(trace("", true), reduced);
    EXPECT_EQ(trace("--motion full", true), full);
}

// The taps that start a level on the home view and go on from the end view are the screens'
// own: in toggle mode neither leaves the ball driving when the next attempt starts. Here a tap in
// play drives the ball through every ring and another stops the drive just before it reaches
// the bottom, so the level ends with the drive stopped and the end view's tap would start one.
TEST_F(HeadlessCliTest, ToggleLeavesTheTapsOnTheScreensToTheScreens) {
    const fs::path file = dir / "trace.jsonl";
    // Home shows from frame 122, the level from 258; the last ring breaks at 477, the end view
    // shows from 509.
    const RunResult run = RunBrimtol(
        "--headless --seed 1 --frames 924 --hold-mode toggle --tap 0,-390@200 "
        "--tap 0,-390@400 --tap 0,-390@478 --tap 0,260@544 --data-dir " +
        (dir / "data").string() + " --trace " + file.string());
    // Of the four taps, those at 200 and 544 fall on the home and end views, those at 400 and 478
    // in play.
    ASSERT_EQ(run.status, 0) << run.err;
    std::ifstream in(file);
    std::string line;
    int attempt = 0;
    std::string lastState;
    // Indexed by attempt, which counts from 1, so slot 0 stays unused.
    std::vector<int> undrivenFrames(3, 0);
    bool completed = false;
    while (std::getline(in, line)) {
        const auto frame = nlohmann::json::parse(line);
        const std::string state = frame["gameState"];
        // Counts entries into the playing state, not frames spent in it; lastState is therefore
        // updated after this test.
        if (state == "Ingame_Playing" && lastState != "Ingame_Playing") {
            ++attempt;
        }
        lastState = state;
        completed = completed || state == "Ingame_CompletedLevel";
        // A ball that is not driving never breaks a ring nor falls faster than 40.
        const bool undriven = frame["ringsBroken"] == 0 && frame["velocity"] >= -40.0;
        // The first attempt is checked up to frame 399, because the tap at 400 starts a drive on
        // purpose. The second has no such tap and is checked to its end.
        if (state == "Ingame_Playing" && (attempt == 2 || frame["frame"] < 400)) {
            EXPECT_TRUE(undriven) << line;
            undrivenFrames[attempt] += undriven ? 1 : 0;
        }
    }
    EXPECT_TRUE(completed);
    EXPECT_EQ(attempt, 2);
    // These floors keep the test from passing with hardly a frame checked. The first attempt
    // offers at most 142 frames, 258 to 399; the second can start only after the tap at 544, which
    // leaves at most 380 of the 924.
    EXPECT_GT(undrivenFrames[1], 100);
    EXPECT_GT(undrivenFrames[2], 300);
}

TEST_F(HeadlessCliTest, HelpAndVersionPrintOnStdoutAndRunNothing) {
    const fs::path data = dir / "data";
    const struct {
        std::string arguments;
        // [^]* also runs across line breaks, which a dot would not, so it spans a usage text of
        // several lines.
        std::regex out;
    } cases[] = {
        {"--help", std::regex("usage: brimtol [^]*--help \\| --version\n")},
        {"-h", std::regex("usage: brimtol [^]*")},
        {"--headless --help", std::regex("usage: brimtol [^]*")},
        {"--version", std::regex("brimtol [0-9]+\\.[0-9]+\\.[0-9]+\n")},
    };
    for (const auto& c : cases) {
        const RunResult run = RunBrimtol(c.arguments + " --data-dir " + data.string());
        EXPECT_EQ(run.status, 0) << c.arguments;
        // regex_match needs the whole output to fit, so --version may print its single line and
        // nothing else.
        EXPECT_TRUE(std::regex_match(run.out, c.out)) << c.arguments << ": " << run.out;
        EXPECT_EQ(run.err, "") << c.arguments;
    }
    // Each run was given this folder, so it would exist if one had gone on to open its saved data.
    EXPECT_FALSE(fs::exists(data));
}

}  // namespace
