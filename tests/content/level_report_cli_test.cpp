/*
 * Checks the brimtol program from outside, by its exit status, its two text streams and the files
 * it writes. Before each test the fixture writes a small level table into the test's folder, and
 * the tests that play levels name it with --levels, so their expected figures can be worked out
 * from that table by hand. One test plays single headless runs, one makes a whole report, and one
 * feeds bad input and expects a refusal that leaves no output and no page.
 */
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/content/cli_support.h"

namespace {

namespace fs = std::filesystem;
using cli::FirstLine;
using cli::ReadAll;
using cli::RunBrimtol;
using cli::RunResult;

// Two entries of small towers: levels 1-2 with a deadly part in 1 of 8 per ring, turning at
// 30 degrees per second; levels from 3 on with 2 of 10, turning at 40 to 60.
constexpr const char* kTinyTable = R"({"levels": [
  {"minLevel": 1, "maxLevel": 3, "playerColor": "#FF3B6B", "deadlyPartColor": "#1B1B2F",
   "backgroundTopColor": "#FFF4E0", "backgroundBottomColor": "#FFD6B8",
   "minCenterPillarRotatingSpeed": 30, "maxCenterPillarRotatingSpeed": 30,
   "minCenterPillarRotatingTime": 2, "maxCenterPillarRotatingTime": 3,
   "stacks": [{"minStackNumber": 4, "maxStackNumber": 4, "stackType": "STACK_8_PARTS",
               "stackColor": "#1FAFA3", "firstStackAngle": 0, "rotationChangeAmount": 4,
               "listIndexOfDeadlyPart": [0]}]},
  {"minLevel": 3, "maxLevel": 2147483647, "playerColor": "#FFE14D", "deadlyPartColor": "#1F1A24",
   "backgroundTopColor": "#E6F3FF", "backgroundBottomColor": "#B9D7F5",
   "minCenterPillarRotatingSpeed": 40, "maxCenterPillarRotatingSpeed": 60,
   "minCenterPillarRotatingTime": 1, "maxCenterPillarRotatingTime": 2,
   "stacks": [{"minStackNumber": 5, "maxStackNumber": 5, "stackType": "STACK_10_PARTS",
               "stackColor": "#FF7A3D", "firstStackAngle": 45, "rotationChangeAmount": 6,
               "listIndexOfDeadlyPart": [0, 1]}]}]})";

class LevelReportCliTest : public cli::CliTest {
  protected:
    // `levels` is built from the inherited `dir`, so the base SetUp has to come first.
    void SetUp() override {
        cli::CliTest::SetUp();
        levels = dir / "tiny-levels.json";
        // The temporary stream closes at the end of this statement, so the table is written out
        // before a test starts the program.
        std::ofstream(levels) << kTinyTable;
    }
    fs::path levels;
};

// Splits at runs of white space, so the padding between columns does not matter and a blank line
// gives no words.
std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

TEST_F(LevelReportCliTest, SummaryTellsTheAttemptsSecondsDeadlyShareAndTurnSpeed) {
    // Level 1 lies in the first entry, whose lowest and highest speeds are both 30, so the speed
    // is known whatever the seed.
    const std::string common =
        "--headless --scene Ingame --level 1 --until-end --seed 4 --levels " + levels.string() +
        " --data-dir " + (dir / "data").string();
    const RunResult bot = RunBrimtol(common + " --bot");
    ASSERT_EQ(bot.status, 0) << bot.err;
    const auto summary = nlohmann::json::parse(bot.out);
    EXPECT_EQ(summary["result"], "completed");
    // The attempt plays from the first frame, so every frame counts.
    EXPECT_NEAR(summary["seconds"].get<double>(), summary["frames"].get<double>() / 60.0, 1e-4);
    EXPECT_DOUBLE_EQ(summary["deadlyShare"].get<double>(), 1.0 / 8.0);
    // The pillar starts turning on the second frame.
    const double frames = summary["frames"].get<double>();
    // One still frame lowers the mean: over 600 frames it is 30 * 599 / 600 = 29.95.
    EXPECT_NEAR(summary["turnSpeed"].get<double>(), 30.0 * (frames - 1.0) / frames, 0.05);

    // A scripted player's run repeats exactly from its seed.
    const RunResult careful = RunBrimtol(common + " --player careful");
    EXPECT_EQ(careful.status, 0) << careful.err;
    EXPECT_EQ(RunBrimtol(common + " --player careful").out, careful.out);
    // A different player must change the output, or --player would have no effect on the run.
    EXPECT_NE(RunBrimtol(common + " --player eager").out, careful.out);
}

TEST_F(LevelReportCliTest, ReportOfATinyTableGivesItsTableAndPage) {
    const fs::path out = dir / "report";
    // Four sampled levels, three players and two seeds make the 24 runs looked for below.
    const RunResult run = RunBrimtol("--report levels --seeds 2 --levels " + levels.string() +
                                     " --out " + out.string());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("levels report: 24/24\n"), std::string::npos) << run.err;

    std::istringstream table(run.out);
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(table, line);) {
        rows.push_back(Words(line));
    }
    // Two heading lines, a line per sampled level (1, and 3 with its plateau), a note, and the
    // replays' sizes over all runs.
    ASSERT_EQ(rows.size(), 8u) << run.out;
    EXPECT_NE(run.out.find("\nreplays of all 24 runs: median "), std::string::npos);
    // `maxLevel` is exclusive, so 1 to 3 is shown as 1-2. The deadly share is a percentage: 1 of 8
    // gives 12.5, 2 of 10 gives 20.0. The first low bound is 29 since the still first frame pulls
    // the mean below 30.
    const struct {
        std::string entry;
        std::string level;
        std::string rings;
        std::string deadly;
        double lowSpeed, highSpeed;
    } expected[] = {
        {"1-2", "1", "4.0", "12.5", 29.0, 30.0},
        {"3+", "3", "5.0", "20.0", 40.0, 60.0},
        {"3+", "13", "5.0", "20.0", 40.0, 60.0},
        {"3+", "63", "5.0", "20.0", 40.0, 60.0},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        // The two heading lines are skipped. The highest index is 5, which the count of 8 rows
        // checked above allows.
        const std::vector<std::string>& row = rows[i + 2];
        SCOPED_TRACE(run.out);
        ASSERT_EQ(row.size(), 13u);
        EXPECT_EQ(row[0], expected[i].entry);
        EXPECT_EQ(row[1], expected[i].level);
        // Two seeds allow 0, 1 or 2 wins, so a win rate is 0, 50 or 100.
        for (int player = 0; player < 3; ++player) {
            const std::string& won = row[2 + player];
            EXPECT_TRUE(won == "0" || won == "50" || won == "100") << won;
        }
        EXPECT_EQ(row[8], expected[i].rings);
        EXPECT_EQ(row[9], expected[i].deadly);
        const double measured = std::stod(row[11]);
        EXPECT_GE(measured, expected[i].lowSpeed);
        EXPECT_LE(measured, expected[i].highSpeed);
        // Median and largest replay, a few dozen bytes each.
        const std::size_t slash = row[12].find('/');
        ASSERT_NE(slash, std::string::npos) << row[12];
        // For a cell such as 48/60 the part before the slash is 48 and the part after it 60.
        const int median = std::stoi(row[12].substr(0, slash));
        EXPECT_GT(median, 20);
        EXPECT_LE(median, std::stoi(row[12].substr(slash + 1)));
        EXPECT_LT(std::stoi(row[12].substr(slash + 1)), 1024);
    }

    const std::string page = ReadAll(out / "index.html");
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(page.find(levels.string()), std::string::npos);
    EXPECT_NE(page.find("<td>3+</td><td>63</td>"), std::string::npos);
    int charts = 0;
    for (std::size_t at = page.find("<svg"); at != std::string::npos;
         at = page.find("<svg", at + 1)) {
        ++charts;
    }
    EXPECT_EQ(charts, 5);
}

TEST_F(LevelReportCliTest, BadInputEndsInOneLineAndStatusTwo) {
    // A plain file cannot hold a folder, so making `report` under it must fail.
    const fs::path plainFile = dir / "plain";
    std::ofstream(plainFile) << "not a folder";
    const fs::path badLevels = dir / "bad.json";
    std::ofstream(badLevels) << R"({"levels": [{"minLevel": 1}]})";
    const std::string out = " --out " + (dir / "report").string();
    // `message` is the start of the first error line after the program's name; the rest of the
    // line is left open.
    const struct {
        std::string arguments;
        std::string message;
    } cases[] = {
        {"--report levels --seeds 0" + out, "bad value for --seeds: \"0\""},
        {"--report levels --seeds 1001" + out, "bad value for --seeds: \"1001\""},
        {"--report games" + out, "bad value for --report: \"games\""},
        {"--report levels --out " + (plainFile / "report").string(),
         "--out " + (plainFile / "report").string() + ": cannot be made"},
        {"--report levels --levels " + badLevels.string() + out, badLevels.string() + ": entry 0"},
        {"--report levels --headless" + out, "--report levels takes only"},
        {"--headless --seeds 3", "--seeds belongs to --report levels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const RunResult run = RunBrimtol(c.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(FirstLine(run.err).rfind("brimtol: " + c.message, 0), 0u) << run.err;
        EXPECT_EQ(run.out, "");
    }
    // Checked once after the loop, so none of the refused report runs may have written a page.
    EXPECT_FALSE(fs::exists(dir / "report" / "index.html"));
}

}  // namespace
