/*
 * Runs the command-line program through RunBrimtol and judges it by exit status, standard output,
 * standard error and the files it leaves in the fixture's `dir`. Each test first records a replay
 * of its own, then gives it back to the program, either as recorded or altered. Read decodes a
 * recorded file in the test process, so its fields can be checked against the trace or changed and
 * encoded again. Lines splits output where the number of lines matters.
 */
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "content/embedded_levels.h"
#include "replay/replay_codec.h"
#include "replay/rules_version.h"
#include "tests/content/cli_support.h"

namespace {

namespace fs = std::filesystem;
using cli::FirstLine;
using cli::ReadAll;
using cli::RunBrimtol;
using cli::RunResult;
using ReplayCliTest = cli::CliTest;

// Counts only lines closed by a newline: "a\nb\n" gives two, "a\nb" gives just "a", and empty text
// gives none. A size of 1 therefore also proves that the line was ended.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

// A file that does not decode fails the test with the codec's error but does not stop it; the
// caller then carries on with a default Replay.
brimtol::Replay Read(const fs::path& file) {
    std::string error;
    const auto replay = brimtol::ReplayCodec::Decode(ReadAll(file), error);
    EXPECT_TRUE(replay.has_value()) << error;
    return replay.value_or(brimtol::Replay{});
}

// Whatever ran, its replay plays into the summary line it printed and the trace of the attempt's
// frames: a level completed from the boot scene with saved data, a failed one, one cut off.
TEST_F(ReplayCliTest, ARecordedRunPlaysAgainIntoItsSummaryAndTrace) {
    // The cases share this directory, and the replaying command is not given it, so a replay has
    // to play back without the saved data.
    const std::string data = " --data-dir " + (dir / "data").string();
    // In the last case the second hold runs to 200 but the run ends after 150 frames, so it is cut
    // off in the middle of a hold.
    const std::string cases[] = {
        "--bot --until-end --seed 31" + data,
        "--scene Ingame --level 25 --player careful --until-end --seed 32" + data,
        "--scene Ingame --level 9 --hold 10-40,90-200 --frames 150 --seed 33" + data,
    };
    for (const std::string& arguments : cases) {
        SCOPED_TRACE(arguments);
        const fs::path replay = dir / "run.txt";
        const RunResult run =
            RunBrimtol("--headless " + arguments + " --record " + replay.string() + " --trace " +
                       (dir / "run.jsonl").string());
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(Lines(ReadAll(replay)).size(), 1u) << "one line of text";
        const RunResult again = RunBrimtol("--headless --replay " + replay.string() + " --trace " +
                                           (dir / "again.jsonl").string());
        ASSERT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(again.out, run.out);
        const std::vector<std::string> whole = Lines(ReadAll(dir / "run.jsonl"));
        const std::vector<std::string> attempt = Lines(ReadAll(dir / "again.jsonl"));
        // The trace has one line per frame, so its length must match the frame count in the file.
        // The recording's trace may be longer, as it also covers frames before the attempt, so
        // only its tail is compared: with 500 lines against 420, comparison starts at index 80.
        ASSERT_EQ(attempt.size(), static_cast<std::size_t>(Read(replay).frames));
        EXPECT_TRUE(std::equal(attempt.begin(), attempt.end(), whole.end() - attempt.size()));
    }
}

TEST_F(ReplayCliTest, ReplaysThatCannotBePlayedEndInOneLineAndStatusTwo) {
    const fs::path good = dir / "good.txt";
    ASSERT_EQ(RunBrimtol("--headless --scene Ingame --level 4 --bot --until-end --seed 34 "
                         "--record " +
                         good.string() + " --data-dir " + (dir / "data").string())
                  .status,
              0);
    const brimtol::Replay replay = Read(good);
    const std::string binary = brimtol::ReplayCodec::Encode(replay);
    // The stream is a temporary, closed at the end of its statement, so the bytes are on disk
    // before the path is returned. Binary mode keeps them unchanged on every platform.
    const auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    };
    brimtol::Replay otherRules = replay;
    // Taken relative to the current version, so the case still mismatches after the rules version
    // is raised.
    otherRules.rulesVersion = brimtol::kGameRulesVersion + 1;
    brimtol::Replay otherTable = replay;
    // Flipping the lowest bit gives a different id whatever the table's id is.
    otherTable.levelTableId ^= 1;
    std::string newerFormat = binary;
    // The fourth byte holds the format version. The other bytes stay as encoded, and the expected
    // message is still the one about the version.
    newerFormat[3] = 2;
    fs::create_directories(dir / "folder");
    // Messages are matched as beginnings, so an entry may stop before details that follow it. The
    // write calls run while the table is built, so every file exists before the first command.
    const struct {
        std::string file;
        std::string message;
    } cases[] = {
        {(dir / "none.txt").string(), "cannot read the replay file " + (dir / "none.txt").string()},
        {(dir / "folder").string(), "cannot read the replay file " + (dir / "folder").string()},
        {write("empty.txt", ""), "not a replay"},
        {write("garbage.txt", "hello\nworld\n"), "not a replay"},
        {write("truncated.bin", binary.substr(0, binary.size() - 3)), "truncated"},
        {write("damaged.txt", brimtol::ReplayCodec::EncodeText(replay).replace(12, 1, "A") + "\n"),
         "damaged (checksum)"},
        {write("huge.txt", std::string(200000, 'Q')), "too large"},
        {write("newer.bin", newerFormat), "format version 2; this program reads 1"},
        {write("rules.txt", brimtol::ReplayCodec::EncodeText(otherRules)),
         "made under the game's rules version"},
        {write("table.txt", brimtol::ReplayCodec::EncodeText(otherTable)),
         "made on another level table"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const RunResult run = RunBrimtol("--headless --replay " + c.file);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        const std::string prefix =
            c.message.rfind("cannot read", 0) == 0 ? "brimtol: " : "brimtol: " + c.file + ": ";
        // Searching backwards from position 0 can match only at the start, so this is a test for a
        // prefix.
        EXPECT_EQ(run.err.rfind(prefix + c.message, 0), 0u) << run.err;
        EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
    }
    // The table it was made on plays it, from a file as well as built in.
    const fs::path table = dir / "levels.json";
    std::ofstream(table) << brimtol::EmbeddedLevelsJson();
    EXPECT_EQ(
        RunBrimtol("--headless --replay " + good.string() + " --levels " + table.string()).status,
        0);
}

TEST_F(ReplayCliTest, RecordAndReplaySayWhatTheyCannotDo) {
    const std::string good = (dir / "good.txt").string();
    ASSERT_EQ(RunBrimtol("--headless --scene Ingame --level 2 --bot --until-end --data-dir " +
                         (dir / "data").string() + " --record " + good)
                  .status,
              0);
    // The first, second, third and fifth cases combine --replay with an option it refuses; the
    // other two are recordings that cannot be written, one for lack of an attempt and one because
    // the folder "no" was never created.
    const struct {
        std::string arguments;
        std::string message;
    } cases[] = {
        {"--replay " + good + " --level 3",
         "--replay plays the attempt its file holds, as it was played; leave out --level"},
        {"--replay " + good + " --bot", "--replay plays the attempt its file holds"},
        {"--replay " + good + " --record " + good, "--replay plays the attempt its file holds"},
        {"--frames 30 --data-dir " + (dir / "data").string() + " --record " +
             (dir / "nothing.txt").string(),
         "--record: no attempt was played, so nothing was written to " +
             (dir / "nothing.txt").string()},
        {"--replay " + good + " --data-dir " + (dir / "data").string(),
         "--replay plays the attempt its file holds"},
        {"--frames 30 --record " + (dir / "no" / "r.txt").string(),
         "cannot write the replay file " + (dir / "no" / "r.txt").string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const RunResult run = RunBrimtol("--headless " + c.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(FirstLine(run.err).rfind("brimtol: " + c.message, 0), 0u) << run.err;
    }
    // The refused recording must not leave even an empty file behind.
    EXPECT_FALSE(fs::exists(dir / "nothing.txt"));
}

}  // namespace
