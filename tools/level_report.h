#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "records/level_config.h"
#include "tools/level_figures.h"

namespace brimtol {

struct LevelReportOptions {
    // Runs per player and sampled level.
    int seeds = 20;
    // Run i of level L plays seed `seed` + 1000 L + i.
    std::uint64_t seed = 1;
    std::filesystem::path outDir = "levels-report";
    // Empty: the built-in table.
    std::string levelsPath;
    std::string version;
};

// brimtol --report levels: every sampled level of the table played by the bot and the two
// scripted players, each run a headless game in a child process of this program, as many at
// once as the machine has cores. Prints the table on stdout and writes outDir/index.html; shows
// its progress on stderr.
class LevelReport {
  public:
    explicit LevelReport(LevelReportOptions options) : options_(std::move(options)) {}
    // Throws LevelTableError for a bad table, ReportError for an output folder that cannot be
    // written or a run that failed; the folder is checked before anything runs.
    void Run();

  private:
    struct Job {
        std::size_t sample = 0;
        std::size_t player = 0;
        int run = 0;
    };

    std::vector<std::string> RunArguments(int level, const Job& job,
                                          const std::filesystem::path& dataDir) const;
    std::vector<RunResult> PlayAll(const std::vector<LevelSample>& samples,
                                   const std::vector<Job>& jobs) const;
    std::uint64_t SeedOf(int level, int run) const;

    LevelReportOptions options_;
};

}  // namespace brimtol
