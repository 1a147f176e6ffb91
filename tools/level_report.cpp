/*
 * Plays sampled levels many times in child processes and turns the outcomes into a page, a printed
 * table and a closing line on replay sizes. Run loads the table, prepares the output folder, lists
 * one job per sample, player and run number, and hands the list to PlayAll. There a pool of
 * threads takes jobs by a shared counter, each thread starting one child at a time and storing its
 * result under the job's index. Run then regroups the results by sample and player for
 * LevelFigures. The first failed run stops the pool, and no page is written.
 */
#include "tools/level_report.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "content/level_table.h"
#include "replay/replay_codec.h"
#include "tools/child_process.h"
#include "tools/progress_counter.h"
#include "tools/report_error.h"
#include "tools/report_page.h"
#include "tools/report_table.h"
#include "tools/run_statistics.h"

namespace brimtol {

namespace fs = std::filesystem;

namespace {

// The output folder, made when missing and refused before any run when it cannot take the page.
void PrepareOutDir(const fs::path& dir) {
    std::error_code error;
    fs::create_directories(dir, error);
    // A folder that already exists is no error for create_directories, so an earlier report's
    // folder can be used again.
    if (error || !fs::is_directory(dir)) {
        throw ReportError("--out " + dir.string() + ": cannot be made");
    }
    // Creating a file in a folder takes both write and search permission on it.
    if (::access(dir.c_str(), W_OK | X_OK) != 0) {
        throw ReportError("--out " + dir.string() + ": cannot be written");
    }
}

// A folder of data folders, one per worker, removed with everything in it at the end.
class ScratchDir {
  public:
    ScratchDir() {
        // mkdtemp overwrites the six X's in place, so the pattern must be a writable string, and
        // the path is taken from it only afterwards.
        std::string pattern = (fs::temp_directory_path() / "brimtol-report-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw ReportError("cannot make a folder in " + fs::temp_directory_path().string());
        }
        path = pattern;
    }
    ~ScratchDir() {
        // With an error code, a file that cannot be removed does not throw; the destructor also
        // runs while PlayAll's ReportError unwinds, where a second exception would end the
        // program.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    // A copy's destructor would remove the folder while the other object still used it.
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    fs::path path;
};

std::string FirstLine(const std::string& text) {
    const std::size_t end = text.find('\n');
    return end == std::string::npos ? text : text.substr(0, end);
}

// The binary form of the replay a run recorded; 0 when it left none that reads.
int ReplayBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    const std::optional<Replay> replay = ReplayCodec::Decode(text, error);
    return replay ? static_cast<int>(ReplayCodec::Encode(*replay).size()) : 0;
}

unsigned WorkerCount(std::size_t jobs) {
    // hardware_concurrency may return 0 when the number is unknown, hence at least one. No more
    // workers than jobs are started: 8 cores and 3 jobs give 3, and no jobs give none.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return static_cast<unsigned>(std::min<std::size_t>(cores, jobs));
}

}  // namespace

// The player is not part of the seed, so all players meet the same seeds on a level. With the
// default base of 1, run 3 of level 12 gets 1 + 12000 + 3 = 12004. Levels next to each other share
// no seed as long as there are at most 1000 runs.
std::uint64_t LevelReport::SeedOf(int level, int run) const {
    return options_.seed + 1000u * static_cast<std::uint64_t>(level) + static_cast<unsigned>(run);
}

std::vector<std::string> LevelReport::RunArguments(int level, const Job& job,
                                                   const fs::path& dataDir) const {
    // The replay goes beside the data folder, not into it, under a name that PlayAll builds again
    // to read the file; change both together.
    std::vector<std::string> arguments = {"--headless",
                                          "--scene",
                                          "Ingame",
                                          "--level",
                                          std::to_string(level),
                                          "--seed",
                                          std::to_string(SeedOf(level, job.run)),
                                          "--player",
                                          kReportPlayers[job.player],
                                          "--until-end",
                                          "--data-dir",
                                          dataDir.string(),
                                          "--record",
                                          dataDir.string() + "-replay.txt"};
    // The child loads its own table, so it needs the same file for the level number to mean the
    // same entry.
    if (!options_.levelsPath.empty()) {
        arguments.insert(arguments.end(), {"--levels", options_.levelsPath});
    }
    return arguments;
}

std::vector<RunResult> LevelReport::PlayAll(const std::vector<LevelSample>& samples,
                                            const std::vector<Job>& jobs) const {
    std::vector<RunResult> results(jobs.size());
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    std::mutex failureMutex;
    std::optional<std::string> failure;
    ProgressCounter progress(stderr, "levels report", static_cast<int>(jobs.size()));
    const ScratchDir scratch;

    const auto work = [&](unsigned worker) {
        // Each worker's games keep their saved data apart from the others'.
        const fs::path dataDir = scratch.path / std::to_string(worker);
        // The atomic increment gives each index to one worker only. Once stop is set, a worker
        // finishes the run it is in and takes no other job.
        for (std::size_t j = next++; j < jobs.size() && !stop; j = next++) {
            const Job& job = jobs[j];
            const int level = samples[job.sample].level;
            const ChildProcess::Result ran =
                ChildProcess::RunSelf(RunArguments(level, job, dataDir));
            std::optional<RunResult> result =
                ran.status == 0 ? RunResult::FromOutput(ran.output) : std::nullopt;
            if (result) {
                // The size is not in the summary. It must be read before this worker's next run,
                // which records to the same path.
                result->replayBytes = ReplayBytes(dataDir.string() + "-replay.txt");
            }
            if (!result) {
                const std::lock_guard<std::mutex> lock(failureMutex);
                // Several workers may fail at about the same time; only the first message is kept.
                if (!failure) {
                    failure =
                        "level " + std::to_string(level) + ", player " +
                        kReportPlayers[job.player] + ", seed " +
                        std::to_string(SeedOf(level, job.run)) + ": the run " +
                        (ran.status == 0 ? "gave no summary"
                                         : "ended with status " + std::to_string(ran.status)) +
                        (ran.output.empty() ? "" : ": " + FirstLine(ran.output));
                }
                stop = true;
                return;
            }
            // Needs no lock: the vector is never resized and no other worker writes this element.
            // Results keep the order of the jobs, whichever run ends first.
            results[j] = *result;
            progress.Step();
        }
    };
    std::vector<std::thread> workers;
    for (unsigned w = 0; w < WorkerCount(jobs.size()); ++w) {
        workers.emplace_back(work, w);
    }
    // The workers use this function's locals by reference, so all must have ended before failure
    // is read, and before the scratch folder is removed on return.
    for (std::thread& worker : workers) {
        worker.join();
    }
    progress.Finish();
    if (failure) {
        throw ReportError(*failure);
    }
    return results;
}

void LevelReport::Run() {
    const auto started = std::chrono::steady_clock::now();
    // Loaded before the output folder is made, so a bad table leaves no new folder behind.
    const std::vector<LevelConfig> table = options_.levelsPath.empty()
                                               ? LevelTable::LoadEmbedded()
                                               : LevelTable::LoadFile(options_.levelsPath);
    PrepareOutDir(options_.outDir);
    const std::vector<LevelSample> samples = SampleLevels(table);
    std::vector<Job> jobs;
    for (std::size_t s = 0; s < samples.size(); ++s) {
        for (std::size_t p = 0; p < kReportPlayers.size(); ++p) {
            for (int run = 0; run < options_.seeds; ++run) {
                // With 5 samples, 3 players and 20 seeds this makes 300 jobs.
                jobs.push_back({s, p, run});
            }
        }
    }
    const std::vector<RunResult> results = PlayAll(samples, jobs);

    std::vector<std::array<std::vector<RunResult>, kReportPlayers.size()>> runs(samples.size());
    for (std::size_t j = 0; j < jobs.size(); ++j) {
        // Each job carries its own indices, so this grouping does not depend on the order in which
        // the list was built.
        runs[jobs[j].sample][jobs[j].player].push_back(results[j]);
    }
    std::vector<LevelFigures> levels;
    for (std::size_t s = 0; s < samples.size(); ++s) {
        levels.push_back(LevelFigures::Of(samples[s], table[samples[s].entry], runs[s]));
    }

    const ReportHeading heading{
        options_.levelsPath.empty() ? "the built-in table" : options_.levelsPath, options_.seeds,
        options_.seed, options_.version};
    const fs::path page = options_.outDir / "index.html";
    std::ofstream out(page, std::ios::binary);
    out << LevelReportPage(heading, levels);
    // Closing flushes what is still buffered, so a full disk may show only now; the stream is
    // tested after it, not before.
    out.close();
    if (!out) {
        throw ReportError(page.string() + ": cannot be written");
    }
    std::fputs(LevelReportTable(levels).c_str(), stdout);
    std::vector<double> replayBytes;
    // Taken from the single runs, since a median over all of them cannot be had from the medians
    // of the levels.
    for (const RunResult& result : results) {
        replayBytes.push_back(result.replayBytes);
    }
    std::fprintf(stdout, "replays of all %zu runs: median %s bytes, largest %s\n", results.size(),
                 Figure(Median(replayBytes), 0).c_str(), Figure(Largest(replayBytes), 0).c_str());
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Goes to stderr like the progress, so that stdout holds only the results.
    std::fprintf(stderr, "levels report: %zu runs in %.1f s on %u workers; the page is %s\n",
                 jobs.size(), seconds, WorkerCount(jobs.size()), page.string().c_str());
}

}  // namespace brimtol
