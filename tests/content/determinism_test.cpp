#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "replay/rules_version.h"

// The whole game, played by the bot from the boot scene, must stay the same frame for frame:
// a hash of the per-frame trace (positions, states, meter, camera, scene, view) is compared with
// the value stored here. A change of behaviour shows as a changed hash; when the change is meant,
// the failure message gives the new value to store. Such a change is a change of the game's
// rules: the hashes are those of one rules version, and replays recorded under another must be
// refused, so a new hash goes with a new kGameRulesVersion.

namespace {

namespace fs = std::filesystem;

struct BotRun {
    std::uint64_t seed;
    // 0: the saved level, from 1 on, level after level.
    int level;
    long frames;
    std::uint64_t hash;
};

// 64-bit FNV-1a.
std::uint64_t HashBytes(const std::string& bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : bytes) {
        hash = (hash ^ c) * 1099511628211ull;
    }
    return hash;
}

class DeterminismTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("brimtol-determinism-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "config");
    }
    void TearDown() override { fs::remove_all(dir); }

    // The trace of one headless run with a fresh save and no user settings.
    std::string Trace(const BotRun& run) {
        const fs::path data = dir / ("data-" + std::to_string(run.seed));
        const fs::path trace = dir / ("trace-" + std::to_string(run.seed) + ".jsonl");
        std::string command = "XDG_CONFIG_HOME=" + (dir / "config").string() + " " +
                              std::string(BRIMTOL_BINARY) + " --headless --bot --dt 0.016666667" +
                              " --seed " + std::to_string(run.seed) + " --frames " +
                              std::to_string(run.frames) + " --data-dir " + data.string() +
                              " --trace " + trace.string();
        if (run.level != 0) {
            command += " --level " + std::to_string(run.level);
        }
        command += " > /dev/null 2>&1";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
        std::ifstream in(trace, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    fs::path dir;
};

// The rules version whose traces the hashes below are.
constexpr std::uint32_t kHashedRulesVersion = 1;

TEST_F(DeterminismTest, BotRunsFromBootGiveTheStoredTraceHashes) {
    ASSERT_EQ(brimtol::kGameRulesVersion, kHashedRulesVersion)
        << "the rules version changed: store the new rules' hashes and their version here";
    const BotRun runs[] = {
        {1, 0, 3000, 0xa05d74a903a14200ull},
        {2, 7, 2500, 0x62a8954fcc5a7334ull},
        {3, 45, 2500, 0x01a82b62a85d683dull},
        {4, 250, 2000, 0xcc020775ad6cbd1dull},
    };
    for (const BotRun& run : runs) {
        const std::string trace = Trace(run);
        ASSERT_FALSE(trace.empty()) << "seed " << run.seed;
        char actual[32];
        std::snprintf(actual, sizeof actual, "0x%016llx",
                      static_cast<unsigned long long>(HashBytes(trace)));
        EXPECT_EQ(HashBytes(trace), run.hash)
            << "seed " << run.seed << ", level " << run.level << ": trace hash is " << actual
            << "; if the change is meant, it changes the game's rules: store it and raise "
               "kGameRulesVersion (replay/rules_version.h) and kHashedRulesVersion";
    }
}

}  // namespace
