#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

// The whole game, played by the bot from the boot scene, must stay the same frame for frame:
// a hash of the per-frame trace (positions, states, meter, camera, scene, view) is compared with
// the value stored here. A change of behaviour shows as a changed hash; when the change is meant,
// the failure message gives the new value to store.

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

TEST_F(DeterminismTest, BotRunsFromBootGiveTheStoredTraceHashes) {
    const BotRun runs[] = {
        {1, 0, 3000, 0xeddf66db58a3a265ull},
        {2, 7, 2500, 0x241d3328e25e62c1ull},
        {3, 45, 2500, 0xe2e9494ed0b88764ull},
        {4, 250, 2000, 0x3487d23c14680b56ull},
    };
    for (const BotRun& run : runs) {
        const std::string trace = Trace(run);
        ASSERT_FALSE(trace.empty()) << "seed " << run.seed;
        char actual[32];
        std::snprintf(actual, sizeof actual, "0x%016llx",
                      static_cast<unsigned long long>(HashBytes(trace)));
        EXPECT_EQ(HashBytes(trace), run.hash)
            << "seed " << run.seed << ", level " << run.level << ": trace hash is " << actual;
    }
}

}  // namespace
