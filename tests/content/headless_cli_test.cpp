#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the program with `arguments` after the `environment` assignments (VAR=value ...).
RunResult RunBrimtol(const std::string& arguments, const std::string& environment = "") {
    const fs::path errFile =
        fs::temp_directory_path() / ("brimtol-cli-stderr-" + std::to_string(::getpid()));
    const std::string command = "env " + environment + " " + std::string(BRIMTOL_BINARY) + " " +
                                arguments + " 2>" + errFile.string();
    RunResult run;
    FILE* pipe = popen(command.c_str(), "r");
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) {
        run.out += buffer.data();
    }
    const int raw = pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.err = ReadAll(errFile);
    fs::remove(errFile);
    return run;
}

std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

class HeadlessCliTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("brimtol-cli-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(HeadlessCliTest, BotCompletesLevelOneThenTheNextRunPlaysLevelTwo) {
    const std::string common = "--headless --bot --until-end --seed 3 --data-dir " + dir.string();
    const RunResult first = RunBrimtol(common);
    ASSERT_EQ(first.status, 0);
    const auto one = nlohmann::json::parse(first.out);
    EXPECT_EQ(one["level"], 1);
    EXPECT_EQ(one["result"], "completed");
    EXPECT_EQ(one["ringsBroken"], one["totalRings"]);
    EXPECT_EQ(one["savedLevel"], 2);
    EXPECT_EQ(one["seed"], 3);

    const auto two = nlohmann::json::parse(RunBrimtol(common).out);
    EXPECT_EQ(two["level"], 2);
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
        ++lines;
        EXPECT_EQ(frame["frame"], lines);
        for (const char* key :
             {"time", "ballY", "velocity", "playerState", "gameState", "meter", "immortal",
              "ringsBroken", "cameraY", "scene", "view", "pillarYaw"}) {
            EXPECT_TRUE(frame.contains(key)) << key;
        }
        EXPECT_EQ(frame.size(), 13u);
    }
    EXPECT_EQ(lines, 30);
}

TEST_F(HeadlessCliTest, BadInputExitsWithStatusTwoAndTouchesNoSavedData) {
    const fs::path levels = dir / "levels.json";
    std::ofstream(levels) << R"({"levels": [{"minLevel": 1}]})";
    const fs::path data = dir / "data";
    const fs::path notAFolder = dir / "plain-file";
    std::ofstream(notAFolder) << "not a folder";
    const std::string dataDir = " --data-dir " + data.string();
    const std::string count = "must be a whole number, -1 (no limit) or more";
    const std::string userFile = (dir / "config" / "brimtol" / "settings.json").string();
    const struct {
        std::string arguments;
        // The user's settings file; none when empty.
        std::string settings;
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments + " " + c.settings + " " + c.environment);
        fs::remove_all(dir / "config");
        if (!c.settings.empty()) {
            fs::create_directories(dir / "config" / "brimtol");
            std::ofstream(userFile) << c.settings;
        }
        const RunResult run = RunBrimtol(
            c.arguments, "XDG_CONFIG_HOME=" + (dir / "config").string() + " " + c.environment);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(FirstLine(run.err).rfind("brimtol: " + c.message, 0), 0u) << run.err;
        if (!c.secret.empty()) {
            EXPECT_EQ(run.err, "brimtol: " + c.message + "\n");
            EXPECT_EQ(run.err.find(c.secret), std::string::npos);
        }
        EXPECT_EQ(run.out, "");
    }
    EXPECT_FALSE(fs::exists(data));
    EXPECT_EQ(ReadAll(notAFolder), "not a folder");
}

TEST_F(HeadlessCliTest, HelpAndVersionPrintOnStdoutAndRunNothing) {
    const fs::path data = dir / "data";
    const struct {
        std::string arguments;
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
        EXPECT_TRUE(std::regex_match(run.out, c.out)) << c.arguments << ": " << run.out;
        EXPECT_EQ(run.err, "") << c.arguments;
    }
    EXPECT_FALSE(fs::exists(data));
}

}  // namespace
