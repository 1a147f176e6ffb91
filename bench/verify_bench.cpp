// Verification benchmark: what playing replays costs on this machine, in one table. The verifier
// alone is one brimtol-verifier --serve behind the service's own pool (pipes, framing and the
// answer's parsing included): milliseconds per level-1 and level-100 replay of the game's bot,
// recorded by the real game at the start, and microseconds per played frame (a replay's time less
// that of its first frame alone, over the frames between). Through the service is
// brimtol-leaderboard serve on a SQLite board (synchronous=FULL) with a fresh key per upload,
// each key seeded in the store as issued a day ago (the level-100 ones raised there to 100):
// the same replays one at a time on one connection, then verified uploads per second from twice
// as many connections as verifiers, for each count of verifiers up to the processors, with the
// service's and the verifiers' CPU time (from /proc) to give uploads per CPU-second.
//   verify_bench [--uploads N] [--seconds S] [--dir FOLDER]
#include <httplib.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "replay/replay_codec.h"
#include "server/board_store.h"
#include "server/leaderboard_server.h"
#include "server/player_keys.h"
#include "server/verifier_pool.h"
#include "soak/child_process.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Settings {
    // Uploads of each throughput phase (one per count of verifiers).
    int uploads = 1000;
    // Time limit of each UploadAll call, the two latency phases included, so a slow machine may
    // send fewer uploads than there are keys.
    double seconds = 5;
    fs::path dir = fs::temp_directory_path();
};

// Samples of each latency row.
constexpr int kLevelOneSamples = 200;
// Fewer than for level 1, since every level-100 key takes 99 raises in the store before it can be
// used.
constexpr int kLevelHundredSamples = 50;
// Long enough that the cost per frame outweighs the fixed cost of a verification, which Run
// subtracts.
constexpr std::int64_t kIdleFrames = 36000;

// Reads the options as name and value pairs; a later one overrides an earlier one. After a message
// on stderr it returns nullopt, which main turns into exit status 2.
std::optional<Settings> ParseSettings(int argc, char** argv) {
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        // Checked before the name is looked at, so a lone unknown option is also reported as
        // missing its value.
        if (i + 1 >= argc) {
            std::fprintf(stderr, "verify_bench: %s: a value is missing\n", argv[i]);
            return std::nullopt;
        }
        const std::string value = argv[++i];
        char* end = nullptr;
        const double number = std::strtod(value.c_str(), &end);
        // The whole value has to be a number above zero: "1e3" passes as 1000, while "5s", "0" and
        // "-1" fall through to the usage message.
        const bool numeric = end != value.c_str() && *end == '\0' && number > 0;
        if (option == "--uploads" && numeric) {
            settings.uploads = static_cast<int>(number);
        } else if (option == "--seconds" && numeric) {
            settings.seconds = number;
        } else if (option == "--dir") {
            settings.dir = value;
        } else {
            // The index already stands on the value here, so the option's name is one place back.
            std::fprintf(stderr,
                         "verify_bench: bad option \"%s %s\"\n"
                         "usage: verify_bench [--uploads N] [--seconds S] [--dir FOLDER]\n",
                         argv[i - 1], value.c_str());
            return std::nullopt;
        }
    }
    return settings;
}

// Reads to the end of the stream instead of asking for a size first, because files under /proc
// report a size of 0. A file that cannot be opened, such as the stat of a process that has just
// ended, gives an empty string.
std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

brimtol::Replay Decoded(const std::string& text) {
    std::string error;
    const std::optional<brimtol::Replay> replay = brimtol::ReplayCodec::Decode(text, error);
    if (!replay) {
        throw std::runtime_error("the game's replay does not read: " + error);
    }
    return *replay;
}

// Has the real game play the level with its bot until the run ends, then decodes what it recorded.
// The seed is fixed, and each level has its own data folder, so the second recording does not
// start from what the first one left. A game that does not exit with 0 within 60 seconds ends the
// benchmark through an exception.
brimtol::Replay RecordBotReplay(const fs::path& scratch, int level) {
    const fs::path file = scratch / ("bot-" + std::to_string(level) + ".replay");
    soak::ChildProcess game(
        {BRIMTOL_GAME_BINARY, "--headless", "--scene", "Ingame", "--level", std::to_string(level),
         "--seed", "1", "--bot", "--until-end", "--record", file.string(), "--data-dir",
         (scratch / ("game-" + std::to_string(level))).string()},
        scratch / ("game-" + std::to_string(level)));
    if (game.Wait(std::chrono::seconds(60)) != 0) {
        throw std::runtime_error("the game recorded no replay of level " + std::to_string(level));
    }
    return Decoded(ReadText(file));
}

// The replay cut to its first `frames` frames, holds and all.
brimtol::Replay FirstFrames(brimtol::Replay replay, std::int64_t frames) {
    replay.frames = frames;
    // Holds that begin at or past the cut go first; clamping them instead would leave an end
    // before the begin. Cut to 10 frames, a hold from 4 to 20 becomes 4 to 10, and one from 12 to
    // 15 disappears.
    std::erase_if(replay.holds, [&](const auto& hold) { return hold.begin >= frames; });
    for (auto& hold : replay.holds) {
        hold.end = std::min(hold.end, frames);
    }
    // The recorded outcome belongs to frames that are no longer there.
    replay.result = brimtol::Replay::Result::Running;
    return replay;
}

// The level-1 replay with no hold at all, `frames` long: the ball bounces on the top ring.
brimtol::Replay Idle(brimtol::Replay replay, std::int64_t frames) {
    replay.frames = frames;
    replay.holds.clear();
    replay.result = brimtol::Replay::Result::Running;
    return replay;
}

// Takes a copy, so the caller's samples keep their order. An even count gives the upper of the two
// middle values: of 200 sorted samples, the one at index 100.
double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))];
}

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The median milliseconds the pool takes to play `replay`, over `samples` plays.
double VerifierMilliseconds(server::VerifierPool& pool, const brimtol::Replay& replay,
                            int samples) {
    // Encoded once, outside the timed part, so that the samples hold only the pool's work.
    const std::string bytes = brimtol::ReplayCodec::Encode(replay);
    std::vector<double> times;
    for (int i = 0; i < samples; ++i) {
        const auto start = Clock::now();
        const server::VerifierPool::Verdict verdict = pool.Verify(bytes);
        times.push_back(MillisecondsSince(start));
        // Looked at after the clock has been read. A replay that was refused or cut short would
        // give a meaningless time, so one such verdict stops the whole run.
        if (verdict.kind != server::VerifierPool::Verdict::Kind::Played) {
            throw std::runtime_error("the verifier did not play a replay: " + verdict.message);
        }
    }
    return Median(times);
}

// Keys issued a day ago on the verified board, raised in the store to `level`.
std::vector<std::string> SeedKeys(server::BoardStore& store, const server::StoredBoard& board,
                                  int count, int level) {
    using namespace std::chrono;
    const std::int64_t now =
        duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    std::vector<std::string> keys;
    for (int i = 0; i < count; ++i) {
        // The plain key goes back to the caller for its uploads; the store is given only the hash.
        keys.push_back(server::PlayerKeys::NewKey());
        const std::string hash = server::PlayerKeys::Hash(keys.back());
        // 24 * 60 * 60 * 1000 milliseconds, one day, taken off the present time.
        store.AddPlayer(board.id, board.privateCode, hash, now - 86'400'000);
        // One raise per level passed: none for level 1, and 99 for level 100, from 1 up to 99.
        for (int from = 1; from < level; ++from) {
            store.RaiseLevel({board.id, hash, from, 0, now, "seeded"}, board.privateCode);
        }
    }
    return keys;
}

// A child of this process that runs `program`; -1 when there is none.
pid_t ChildRunning(const std::string& program) {
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const std::string stat = ReadText(entry.path() / "stat");
        // The process name stands in parentheses and may itself hold spaces or parentheses, so the
        // fields are counted from the last closing one.
        const std::size_t close = stat.rfind(')');
        const std::string cmdline = ReadText(entry.path() / "cmdline");
        // After the closing parenthesis come a space, the one-letter state and another space, so
        // the parent's pid starts four characters on: in "812 (name) S 77" that is 77. Arguments
        // in cmdline end with a NUL, and including it in the comparison keeps a longer path with
        // the same beginning from matching.
        if (close != std::string::npos && stat.size() > close + 4 &&
            std::atoi(stat.c_str() + close + 4) == getpid() &&
            cmdline.starts_with(program + '\0')) {
            return std::stoi(pid);
        }
    }
    return -1;
}

// CPU seconds of the process and of its children that still run (the verifiers).
double CpuSeconds(pid_t service) {
    // The kernel counts CPU time in clock ticks; at 100 ticks a second, a utime of 250 and a stime
    // of 50 make 3 seconds.
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    double seconds = 0;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const std::string stat = ReadText(entry.path() / "stat");
        const std::size_t close = stat.rfind(')');
        // The process ended between the listing and the read, or its stat could not be read.
        if (close == std::string::npos) {
            continue;
        }
        // After "pid (comm)": state, ppid, then ten fields before utime and stime.
        std::vector<std::string> fields;
        std::size_t at = close + 2;
        while (at < stat.size() && fields.size() < 13) {
            const std::size_t space = stat.find(' ', at);
            fields.push_back(stat.substr(at, space - at));
            at = space == std::string::npos ? stat.size() : space + 1;
        }
        // Field 1 is the parent's pid, which brings in the verifiers the service started. With a
        // service pid of -1 nothing matches and the sum is 0.
        if (fields.size() == 13 && (std::stoi(pid) == service || std::stoi(fields[1]) == service)) {
            seconds += (std::stod(fields[11]) + std::stod(fields[12])) / tick;
        }
    }
    return seconds;
}

// What one client thread gathered, or the sum over all of them; the two times are filled in only
// for the sum. Failed uploads have a latency too, so the number of latencies is the number of
// uploads sent.
struct Phase {
    std::vector<double> latenciesMs;
    int failures = 0;
    double seconds = 0;
    double cpuSeconds = 0;
};

// Uploads `replay` once with each key, from `clients` connections sharing the keys, until they
// are used up or `seconds` have passed.
Phase UploadAll(int port, const std::string& privateCode, const std::vector<std::string>& keys,
                const std::string& replay, int clients, double seconds, pid_t service) {
    // Sized before the threads start, and each thread writes only to its own element, so no lock
    // is needed.
    std::vector<Phase> perClient(clients);
    const double cpuBefore = CpuSeconds(service);
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::duration<double>(seconds);
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        // The client's number is captured by value, because the loop goes on changing its variable
        // while the thread runs.
        threads.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            // The request's head and body go out in two writes: without this, the body waits
            // for the head's acknowledgement, delayed by the service's side.
            client.set_tcp_nodelay(true);
            // Each client takes every clients-th key from its own offset: with 4 clients, client 1
            // uses keys 1, 5, 9 and so on, so no key is sent twice. The deadline is checked only
            // before an upload; one already under way is finished and counted.
            for (std::size_t k = c; k < keys.size() && Clock::now() < deadline; k += clients) {
                // Built before the clock starts, so the latency leaves out the JSON encoding.
                const std::string body =
                    nlohmann::json{{"key", keys[k]}, {"replay", replay}}.dump();
                const auto sent = Clock::now();
                const httplib::Result result =
                    client.Post("/lb/" + privateCode + "/replay", body, "application/json");
                perClient[c].latenciesMs.push_back(MillisecondsSince(sent));
                // Without a response there is no status to read, so the missing result has to be
                // tested first.
                perClient[c].failures += !result || result->status != 200;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    Phase total;
    // Taken after the joins, so it includes uploads that ran past the deadline, and the rate is
    // worked out over the time really spent.
    total.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    total.cpuSeconds = CpuSeconds(service) - cpuBefore;
    for (const Phase& phase : perClient) {
        total.latenciesMs.insert(total.latenciesMs.end(), phase.latenciesMs.begin(),
                                 phase.latenciesMs.end());
        total.failures += phase.failures;
    }
    return total;
}

// brimtol-leaderboard serve on the board file with `verifiers` verifiers.
class Service {
  public:
    // Port 0 lets the system choose a free port, which WaitForPort then learns from the process.
    // The huge burst and rate keep the upload limits from shaping the figures.
    Service(const fs::path& db, std::size_t verifiers, const fs::path& output)
        : process_({BRIMTOL_LEADERBOARD_BINARY, "serve", "--db", db.string(), "--port", "0",
                    "--quiet", "--verifier", BRIMTOL_VERIFIER_BINARY, "--verifiers",
                    std::to_string(verifiers), "--upload-burst", "1e9", "--upload-rate", "1e9"},
                   output) {
        port_ = process_.WaitForPort();
        if (port_ <= 0) {
            throw std::runtime_error("the service did not start: " + process_.Stderr());
        }
        // Looked up only once the port is known, when the program is certainly running under its
        // own command line.
        pid_ = ChildRunning(BRIMTOL_LEADERBOARD_BINARY);
    }
    // Waits for the process to end, so that the next Service on the same board file starts after
    // this one has let go of it.
    ~Service() {
        process_.Signal(SIGTERM);
        process_.Wait();
    }

    int Port() const { return port_; }
    pid_t Pid() const { return pid_; }

  private:
    soak::ChildProcess process_;
    int port_ = 0;
    pid_t pid_ = -1;
};

// One line of the printed table; a cell stays empty where the measure does not apply.
struct Row {
    std::string measure;
    std::string alone;
    std::string served;
};

// The format must take exactly one double. Text beyond 63 characters is cut off.
std::string Shown(double value, const char* format = "%.2f") {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The table's rows; `failures` counts the uploads the service refused.
std::vector<Row> Run(const Settings& settings, const fs::path& scratch, int& failures) {
    const brimtol::Replay levelOne = RecordBotReplay(scratch, 1);
    const brimtol::Replay levelHundred = RecordBotReplay(scratch, 100);
    std::vector<Row> rows;

    // One verifier and no queue are enough here, as VerifierMilliseconds sends the next replay
    // only after the last answer.
    server::VerifierPool pool({.program = BRIMTOL_VERIFIER_BINARY,
                               .verifiers = 1,
                               .queue = 0,
                               .maxFrames = brimtol::ReplayCodec::kMaxFrames,
                               .maxCpuMs = 60000});
    if (!pool.Start()) {
        throw std::runtime_error("the verifier does not run");
    }
    const double oneMs = VerifierMilliseconds(pool, levelOne, kLevelOneSamples);
    const double hundredMs = VerifierMilliseconds(pool, levelHundred, kLevelHundredSamples);
    // A single frame costs nearly the same pipes, framing and parsing as a whole replay, which
    // gives the fixed part to subtract further down.
    const double hundredFirstMs =
        VerifierMilliseconds(pool, FirstFrames(levelHundred, 1), kLevelHundredSamples);
    const double idleMs = VerifierMilliseconds(pool, Idle(levelOne, kIdleFrames), 10);
    const double idleFirstMs = VerifierMilliseconds(pool, Idle(levelOne, 1), kLevelOneSamples);

    const fs::path db = scratch / "board.sqlite3";
    server::LeaderboardServer::Options options{.db = db, .log = false};
    options.verifier = BRIMTOL_VERIFIER_BINARY;
    // The temporary server is destroyed at the end of this statement, before the store is opened
    // on the same file.
    const std::int64_t number = server::LeaderboardServer(options).CreateBoard(true).number;
    const std::unique_ptr<server::BoardStore> store = server::BoardStore::Open(db, "");
    server::StoredBoard board;
    // CreateBoard gave only the number; the private code needed for seeding and for the upload
    // path comes from the stored board.
    for (const server::StoredBoard& stored : store->Boards()) {
        if (stored.id == number) {
            board = stored;
        }
    }
    std::vector<double> servedOne;
    std::vector<double> servedHundred;
    {
        // Both sets of keys are in the store before the service starts, so seeding does not
        // compete with the timed uploads.
        const std::vector<std::string> ones = SeedKeys(*store, board, kLevelOneSamples, 1);
        const std::vector<std::string> hundreds =
            SeedKeys(*store, board, kLevelHundredSamples, 100);
        const Service service(db, 1, scratch / "latency");
        const std::string one = brimtol::ReplayCodec::EncodeText(levelOne);
        const std::string hundred = brimtol::ReplayCodec::EncodeText(levelHundred);
        // One connection means no upload waits behind another, so the latency is that of a single
        // verification through the service.
        const Phase ofOne = UploadAll(service.Port(), board.privateCode, ones, one, 1,
                                      settings.seconds, service.Pid());
        const Phase ofHundred = UploadAll(service.Port(), board.privateCode, hundreds, hundred, 1,
                                          settings.seconds, service.Pid());
        // The latency rows compare the service with the verifier alone, so here a single failure
        // ends the run, while the throughput phases below only count theirs.
        if (ofOne.failures + ofHundred.failures > 0) {
            throw std::runtime_error("the service refused uploads it should take");
        }
        servedOne = ofOne.latenciesMs;
        servedHundred = ofHundred.latenciesMs;
    }
    rows.push_back({"ms per level-1 bot replay (" + std::to_string(levelOne.frames) + " frames)",
                    Shown(oneMs), Shown(Median(servedOne))});
    rows.push_back(
        {"ms per level-100 bot replay (" + std::to_string(levelHundred.frames) + " frames)",
         Shown(hundredMs), Shown(Median(servedHundred))});
    // If the full replay took 12 ms, its first frame alone 2 ms, and it had 1001 frames, this
    // would show (12 - 2) * 1000 / 1000 = 10 us.
    rows.push_back(
        {"us per played frame, level-100 bot replay",
         Shown((hundredMs - hundredFirstMs) * 1000 / static_cast<double>(levelHundred.frames - 1)),
         ""});
    rows.push_back(
        {"us per played frame, level 1 without a hold (" + std::to_string(kIdleFrames) + " frames)",
         Shown((idleMs - idleFirstMs) * 1000 / static_cast<double>(kIdleFrames - 1)), ""});

    const std::size_t processors = server::VerifierPool::UsableProcessors(64);
    // Doubles up to the processors and at most 8: on 6 processors the phases run with 1, 2 and 4
    // verifiers.
    for (std::size_t verifiers = 1; verifiers <= std::min<std::size_t>(processors, 8);
         verifiers *= 2) {
        // New keys for every phase, since those of the phase before have already been used on this
        // same board.
        const std::vector<std::string> keys = SeedKeys(*store, board, settings.uploads, 1);
        const Service service(db, verifiers, scratch / ("throughput-" + std::to_string(verifiers)));
        // Twice the verifiers, so that another upload is on its way while each verifier is busy.
        const int clients = static_cast<int>(2 * verifiers);
        const Phase phase = UploadAll(service.Port(), board.privateCode, keys,
                                      brimtol::ReplayCodec::EncodeText(levelOne), clients,
                                      settings.seconds, service.Pid());
        failures += phase.failures;
        // Counts failed uploads as well, so the rates below are clean successes only when the row
        // ends in "0 failed".
        const double count = static_cast<double>(phase.latenciesMs.size());
        const double perSecond = count / phase.seconds;
        rows.push_back(
            {"verified level-1 uploads, " + std::to_string(verifiers) + " verifier(s), " +
                 std::to_string(clients) + " connections",
             "",
             Shown(perSecond, "%.0f") +
                 "/s: " + Shown(perSecond / static_cast<double>(verifiers), "%.0f") +
                 " per verifier, " + Shown(count / std::max(phase.cpuSeconds, 1e-9), "%.0f") +
                 " per CPU-second; p50 " + Shown(Percentile(phase.latenciesMs, 0.5), "%.1f") +
                 " ms, p99 " + Shown(Percentile(phase.latenciesMs, 0.99), "%.1f") + " ms; " +
                 std::to_string(phase.failures) + " failed"});
    }
    return rows;
}

}  // namespace

// Exits with 0 when every throughput upload was accepted, 1 when some failed or the run broke off,
// and 2 when the options or the scratch folder were no good.
int main(int argc, char** argv) {
    const std::optional<Settings> settings = ParseSettings(argc, argv);
    if (!settings) {
        return 2;
    }
    // mkdtemp writes the folder's real name over the X's in this string, so the scratch path may
    // be taken from it only after the call.
    std::string pattern = (settings->dir / "brimtol-verify-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::fprintf(stderr, "verify_bench: --dir %s: cannot make a folder in it: %s\n",
                     settings->dir.c_str(), std::strerror(errno));
        return 2;
    }
    const fs::path scratch = pattern;
    int status = 0;
    try {
        int failures = 0;
        // The table is printed only once every measurement is done, so a run that breaks off
        // prints its error and no partial table.
        const std::vector<Row> rows = Run(*settings, scratch, failures);
        status = failures == 0 ? 0 : 1;
        std::printf(
            "verification: the verifier alone (one process, through its pipes) and "
            "through the service (SQLite, synchronous=FULL, a fresh key per upload)\n\n");
        std::printf("| measure | verifier alone | through the service |\n|---|---|---|\n");
        for (const Row& row : rows) {
            std::printf("| %s | %s | %s |\n", row.measure.c_str(), row.alone.c_str(),
                        row.served.c_str());
        }
    } catch (const std::exception& error) {
        std::printf("verification: did not run: %s\n", error.what());
        status = 1;
    }
    // Reached after a failed run too. By then leaving Run has stopped its services and closed the
    // store, so nothing of its own still uses the folder.
    fs::remove_all(scratch);
    return status;
}
