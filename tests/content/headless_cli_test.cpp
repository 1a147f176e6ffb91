#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;

struct RunResult {
    int status = -1;
    std::string out;
};

RunResult RunBrimtol(const std::string& arguments) {
    const std::string command = std::string(BRIMTOL_BINARY) + " " + arguments + " 2>/dev/null";
    RunResult run;
    FILE* pipe = popen(command.c_str(), "r");
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) {
        run.out += buffer.data();
    }
    const int raw = pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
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
    const std::string cases[] = {
        "--headless --levels " + levels.string() + " --data-dir " + data.string(),
        "--headless --frames -3 --data-dir " + data.string(),
        "--headless --hold 9-2 --data-dir " + data.string(),
        "--headless --no-such-option",
    };
    for (const std::string& arguments : cases) {
        EXPECT_EQ(RunBrimtol(arguments).status, 2) << arguments;
    }
    EXPECT_FALSE(fs::exists(data));
}

}  // namespace
