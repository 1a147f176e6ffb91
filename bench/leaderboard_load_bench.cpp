// Load test of the leaderboard service over 127.0.0.1, one store after another in one run: one
// instance on SQLite, one on Redis, two on one Redis. Clients on keep-alive connections, spread
// evenly over the instances, upload (each upload raises a level, seeding a board of 1,000
// entries) from one, two and several connections, and then download that board from many;
// requests per second with their latency percentiles, side by side in one table. Each phase is
// bounded in requests and in time. Redis runs its own redis-server in a scratch folder, syncing
// its append-only file before every answer, as SQLite does with synchronous=FULL (--everysec:
// once a second).
//
// Baselines put the figures in proportion: a raw loop of SQLite commits, one upsert each, with
// the store's pragmas on the same disk (the most one connection's uploads could reach), and a
// server on the same HTTP front that answers every download with the board's bytes, held
// constant (the most downloads could reach). Other work on the machine changes both a lot from
// second to second, so a phase and its baseline run by turns, in rounds of a second or so each,
// and the ratio is the median of the rounds' ratios.
//
// Last, the bytes of one download of a board of 10,000 entries on the wire, head included: plain
// (what the game's client, which sends no headers, gets), gzip-compressed (Accept-Encoding: gzip)
// and for a copy that is current (If-None-Match: a 304).
//   leaderboard_load_bench [--uploads N] [--downloads N] [--seconds S] [--rounds N]
//                          [--clients N] [--download-clients N] [--everysec] [--dir FOLDER]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "server/http_front.h"
#include "server/leaderboard_server.h"
#include "server/leaderboard_store.h"
#include "soak/redis_process.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBoardEntries = 1000;
constexpr int kSizedBoardEntries = 10000;

struct Settings {
    int uploads = 20000;
    int downloads = 20000;
    double seconds = 5;
    // How many turns a phase and its baseline take, each.
    int rounds = 5;
    // Connections of the widest upload phase; the first two use one and two.
    int clients = 8;
    int downloadClients = 64;
    bool everySecond = false;
    std::filesystem::path dir = std::filesystem::temp_directory_path();
};

struct Setup {
    const char* store;
    bool redis;
    int instances;
};

struct PhaseResult {
    std::vector<double> latenciesMs;
    int failures = 0;
    double seconds = 0;
    std::string body;
};

// A phase run by turns with its baseline.
struct Paired {
    PhaseResult measured;
    PhaseResult baseline;
    std::vector<double> roundRatios;
};

struct SetupResult {
    // Uploads from one and from two connections, each by turns with raw commits on SQLite.
    std::vector<Paired> narrowUploads;
    PhaseResult wideUploads;
    // Downloads by turns with the constant reply of the same bytes.
    Paired downloads;
};

// A keep-alive HTTP/1.1 client that does no more than a load test needs: one GET at a time,
// the answer read by its Content-Length, a new connection when the server closes the old one.
// A general client's request building and header maps would be timed as the service's work.
class LoopbackClient {
  public:
    explicit LoopbackClient(int port) : port_(port) {}
    ~LoopbackClient() { Disconnect(); }
    LoopbackClient(const LoopbackClient&) = delete;
    LoopbackClient& operator=(const LoopbackClient&) = delete;

    // The status of the answer to GET `target` (0 when none came), its body in `body`;
    // `headers` are header lines, each ending in CRLF.
    int Get(const std::string& target, std::string& body, const std::string& headers = "") {
        if (fd_ < 0 && !Connect()) {
            return 0;
        }
        request_ = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n";
        if (send(fd_, request_.data(), request_.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(request_.size())) {
            Disconnect();
            return 0;
        }
        const int status = ReadAnswer(body);
        if (status == 0 || closeAfter_) {
            Disconnect();
        }
        return status;
    }

    // The last answer's head, its status line and header lines, without the blank line.
    const std::string& Head() const { return head_; }

  private:
    bool Connect() {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port_));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            Disconnect();
            return false;
        }
        return true;
    }

    void Disconnect() {
        if (fd_ >= 0) {
            close(fd_);
        }
        fd_ = -1;
        buffer_.clear();
    }

    bool Receive() {
        char chunk[16384];
        const ssize_t count = recv(fd_, chunk, sizeof chunk, 0);
        if (count <= 0) {
            return false;
        }
        buffer_.append(chunk, static_cast<std::size_t>(count));
        return true;
    }

    int ReadAnswer(std::string& body) {
        std::size_t headEnd;
        while ((headEnd = buffer_.find("\r\n\r\n")) == std::string::npos) {
            if (!Receive()) {
                return 0;
            }
        }
        const std::string_view head(buffer_.data(), headEnd + 2);
        constexpr std::string_view kLength = "\r\nContent-Length: ";
        const std::size_t length = head.find(kLength);
        const int status = head.substr(0, 9) == "HTTP/1.1 " ? std::atoi(buffer_.c_str() + 9) : 0;
        // A 304 has no body, and says no length.
        if (status == 0 || (length == std::string_view::npos && status != 304)) {
            return 0;
        }
        const auto bodySize =
            status == 304
                ? 0
                : static_cast<std::size_t>(std::atoll(buffer_.c_str() + length + kLength.size()));
        closeAfter_ = head.find("\r\nConnection: close\r\n") != std::string_view::npos;
        const std::size_t bodyStart = headEnd + 4;
        while (buffer_.size() < bodyStart + bodySize) {
            if (!Receive()) {
                return 0;
            }
        }
        body.assign(buffer_, bodyStart, bodySize);
        head_.assign(buffer_, 0, headEnd + 2);
        buffer_.erase(0, bodyStart + bodySize);
        return status;
    }

    int port_;
    int fd_ = -1;
    bool closeAfter_ = false;
    std::string request_;
    std::string buffer_;
    std::string head_;
};

// Runs `requests` GETs split over the clients, each client on one keep-alive connection to the
// instance `ports[client % ports.size()]`; `target(client, i)` names the i-th request of a client.
PhaseResult RunPhase(const std::vector<int>& ports, int clients, int requests, double seconds,
                     const std::function<std::string(int, int)>& target) {
    std::vector<PhaseResult> perClient(clients);
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::duration<double>(seconds);
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            LoopbackClient client(ports[c % ports.size()]);
            PhaseResult& result = perClient[c];
            result.latenciesMs.reserve(requests / clients);
            std::string body;
            for (int i = 0; i < requests / clients && Clock::now() < deadline; ++i) {
                const std::string path = target(c, i);
                const auto sent = Clock::now();
                const int status = client.Get(path, body);
                const auto answered = Clock::now();
                result.latenciesMs.push_back(
                    std::chrono::duration<double, std::milli>(answered - sent).count());
                if (status != 200) {
                    ++result.failures;
                } else if (i == 0) {
                    result.body = body;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    PhaseResult total;
    total.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (PhaseResult& result : perClient) {
        total.latenciesMs.insert(total.latenciesMs.end(), result.latenciesMs.begin(),
                                 result.latenciesMs.end());
        total.failures += result.failures;
        if (total.body.empty()) {
            total.body = std::move(result.body);
        }
    }
    std::sort(total.latenciesMs.begin(), total.latenciesMs.end());
    return total;
}

double Percentile(const std::vector<double>& sorted, double fraction) {
    if (sorted.empty()) {
        return 0;
    }
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(sorted.size() - 1));
    return sorted[index];
}

double PerSecond(const PhaseResult& result) {
    return result.seconds > 0 ? static_cast<double>(result.latenciesMs.size()) / result.seconds : 0;
}

void Append(PhaseResult& total, PhaseResult round) {
    total.latenciesMs.insert(total.latenciesMs.end(), round.latenciesMs.begin(),
                             round.latenciesMs.end());
    total.failures += round.failures;
    total.seconds += round.seconds;
    if (total.body.empty()) {
        total.body = std::move(round.body);
    }
}

// Each of the two takes the requests and the seconds it is given.
using Phase = std::function<PhaseResult(int requests, double seconds)>;

// The phase and its baseline by turns, each getting 1/rounds of the requests and the seconds.
Paired RunPaired(const Settings& settings, int requests, const Phase& measured,
                 const Phase& baseline) {
    Paired paired;
    const int perRound = std::max(1, requests / settings.rounds);
    const double seconds = settings.seconds / settings.rounds;
    for (int round = 0; round < settings.rounds; ++round) {
        PhaseResult ours = measured(perRound, seconds);
        PhaseResult theirs = baseline(perRound, seconds);
        if (PerSecond(theirs) > 0) {
            paired.roundRatios.push_back(PerSecond(ours) / PerSecond(theirs));
        }
        Append(paired.measured, std::move(ours));
        Append(paired.baseline, std::move(theirs));
    }
    for (PhaseResult* total : {&paired.measured, &paired.baseline}) {
        std::sort(total->latenciesMs.begin(), total->latenciesMs.end());
    }
    std::sort(paired.roundRatios.begin(), paired.roundRatios.end());
    return paired;
}

double MedianRatio(const Paired& paired) {
    const std::vector<double>& ratios = paired.roundRatios;
    if (ratios.empty()) {
        return 0;
    }
    const std::size_t middle = ratios.size() / 2;
    return ratios.size() % 2 == 1 ? ratios[middle] : (ratios[middle - 1] + ratios[middle]) / 2;
}

void Execute(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        throw std::runtime_error(std::string("raw commits: ") + sqlite3_errmsg(db));
    }
}

using Database = std::unique_ptr<sqlite3, decltype(&sqlite3_close)>;
using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

// A fresh board file beside the service's, on one connection with the store's pragmas.
Database OpenRawBoard(const std::filesystem::path& file) {
    server::LeaderboardStore(file).AddBoard("raw private", "raw public");
    sqlite3* db = nullptr;
    const int opened = sqlite3_open(file.c_str(), &db);
    Database owned(db, &sqlite3_close);
    if (opened != SQLITE_OK) {
        throw std::runtime_error("raw commits: cannot open " + file.string());
    }
    Execute(db, "PRAGMA journal_mode = WAL");
    Execute(db, "PRAGMA synchronous = FULL");
    Execute(db, "PRAGMA foreign_keys = ON");
    return owned;
}

// One upsert per transaction, one after another: the most a service could acknowledge one
// upload after another. `level` goes on rising from call to call, so every upsert writes.
PhaseResult RawCommits(sqlite3* db, int& level, int commits, double seconds) {
    sqlite3_stmt* prepared = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO entries (board, name, level, updated) VALUES (1, ?1, ?2, 1000) "
                       "ON CONFLICT (board, name) DO UPDATE SET level = excluded.level, updated = "
                       "excluded.updated WHERE excluded.level > entries.level",
                       -1, &prepared, nullptr);
    const Statement upsert(prepared, &sqlite3_finalize);
    PhaseResult result;
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::duration<double>(seconds);
    for (int i = 0; i < commits && Clock::now() < deadline; ++i) {
        const auto begun = Clock::now();
        const std::string name = "player-" + std::to_string(level % kBoardEntries);
        Execute(db, "BEGIN IMMEDIATE");
        sqlite3_bind_text(upsert.get(), 1, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(upsert.get(), 2, level++);
        const int stepped = sqlite3_step(upsert.get());
        sqlite3_reset(upsert.get());
        if (stepped != SQLITE_DONE) {
            throw std::runtime_error(std::string("raw commits: ") + sqlite3_errmsg(db));
        }
        Execute(db, "COMMIT");
        result.latenciesMs.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - begun).count());
    }
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return result;
}

// The instances of one setup on a fresh store, the phases, and the store gone again.
SetupResult Run(const Setup& setup, const Settings& settings, const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    std::optional<soak::RedisProcess> redis;
    server::LeaderboardServer::Options options;
    if (setup.redis) {
        redis.emplace(dir, soak::RedisProcess::Options{.durable = true,
                                                       .syncEverySecond = settings.everySecond});
        options.store = redis->Url();
    } else {
        options.db = dir / "leaderboard.sqlite3";
    }
    options.uploadBurst = 1e9;
    options.uploadRate = 1e9;
    options.downloadBurst = options.downloadRate = 1e9;
    options.networkDownloadBurst = options.networkDownloadRate = 1e9;
    options.log = false;
    std::vector<std::unique_ptr<server::LeaderboardServer>> instances;
    std::vector<int> ports;
    server::LeaderboardServer::Board board;
    for (int i = 0; i < setup.instances; ++i) {
        instances.push_back(std::make_unique<server::LeaderboardServer>(options));
        board = instances.front()->EnsureBoard();
        ports.push_back(instances.back()->Start());
    }

    SetupResult result;
    const std::string uploadBase = "/lb/" + board.privateCode + "/add-pipe/player-";
    // Levels only rise, from phase to phase and round to round, so every upload is a write.
    int serviceLevel = 0;
    const auto uploads = [&](int clients) {
        return [&, clients](int requests, double seconds) {
            const int firstLevel = serviceLevel;
            serviceLevel += requests;
            return RunPhase(ports, clients, requests, seconds, [&, clients](int client, int i) {
                const int entry = (i * clients + client) % kBoardEntries;
                return uploadBase + std::to_string(entry) + "/" +
                       std::to_string(firstLevel + i * clients + client);
            });
        };
    };
    const Database raw =
        setup.redis ? Database(nullptr, &sqlite3_close) : OpenRawBoard(dir / "raw-commits.sqlite3");
    int rawLevel = 0;
    const Phase rawCommits = [&](int commits, double seconds) {
        return raw ? RawCommits(raw.get(), rawLevel, commits, seconds) : PhaseResult{};
    };
    for (const int clients : {1, 2}) {
        result.narrowUploads.push_back(
            RunPaired(settings, settings.uploads, uploads(clients), rawCommits));
    }
    result.wideUploads = uploads(settings.clients)(settings.uploads, settings.seconds);

    const std::string downloadTarget = "/lb/" + board.publicCode + "/pipe";
    const auto sameTarget = [&](int, int) { return downloadTarget; };
    const server::HttpResponse constantReply{
        200,
        {{"Cache-Control", "no-store"}, {"Content-Type", "text/plain; charset=utf-8"}},
        RunPhase(ports, 1, 1, settings.seconds, sameTarget).body};
    server::HttpFront constant({}, [&](const server::HttpRequest&) { return constantReply; });
    const std::vector<int> constantPorts = {constant.Start("127.0.0.1", 0)};
    result.downloads = RunPaired(
        settings, settings.downloads,
        [&](int requests, double seconds) {
            return RunPhase(ports, settings.downloadClients, requests, seconds, sameTarget);
        },
        [&](int requests, double seconds) {
            return RunPhase(constantPorts, settings.downloadClients, requests, seconds, sameTarget);
        });
    instances.clear();
    redis.reset();
    std::filesystem::remove_all(dir);
    return result;
}

// The value of header `name` in an answer's head; empty when it has none.
std::string HeaderValue(const std::string& head, const std::string& name) {
    const std::string line = "\r\n" + name + ": ";
    const std::size_t at = head.find(line);
    if (at == std::string::npos) {
        return "";
    }
    const std::size_t begin = at + line.size();
    return head.substr(begin, head.find("\r\n", begin) - begin);
}

// One download of a board of kSizedBoardEntries entries on SQLite, as the three kinds of client
// get it; the bytes on the wire of each, head and body. Names like players' (letters and digits,
// 7 to 16 bytes), levels up to 400, a second apart.
void PrintDownloadSizes(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    server::LeaderboardServer::Options options;
    options.db = dir / "sized.sqlite3";
    options.downloadBurst = options.downloadRate = 1e9;
    options.networkDownloadBurst = options.networkDownloadRate = 1e9;
    options.log = false;
    server::LeaderboardServer service(options);
    const server::LeaderboardServer::Board board = service.EnsureBoard();
    {
        std::vector<server::Upload> uploads;
        std::uint32_t draw = 7;
        for (int i = 0; i < kSizedBoardEntries; ++i) {
            draw = draw * 1664525u + 1013904223u;
            const std::string name = i % 3 != 0
                                         ? "player" + std::to_string(i)
                                         : "P" + std::to_string(100000 + i) + "-" +
                                               std::string("abcdefghij").substr(0, 1 + draw % 10);
            uploads.push_back({board.number, name, static_cast<std::int32_t>(1 + (draw >> 8) % 400),
                               1'767'225'600'000 + 1000LL * i});
        }
        server::LeaderboardStore(options.db).AddUploads(uploads);
    }
    LoopbackClient client(service.Start());
    const std::string target = "/lb/" + board.publicCode + "/pipe";
    std::string body;
    const auto bytes = [&](const std::string& headers) {
        const int status = client.Get(target, body, headers);
        return std::pair{status, client.Head().size() + 2 + body.size()};
    };
    const auto [plainStatus, plain] = bytes("");
    const std::string plainBody = body;
    const std::string etag = HeaderValue(client.Head(), "ETag");
    const auto [gzipStatus, gzip] = bytes("Accept-Encoding: gzip\r\n");
    const auto [currentStatus, current] = bytes("If-None-Match: " + etag + "\r\n");
    std::printf("\n| a board of %d entries, one download | status | bytes (head and body) |\n",
                kSizedBoardEntries);
    std::printf("|---|---|---|\n");
    std::printf("| plain (no headers: the game's client) | %d | %zu (body %zu) |\n", plainStatus,
                plain, plainBody.size());
    std::printf("| Accept-Encoding: gzip | %d | %zu |\n", gzipStatus, gzip);
    std::printf("| If-None-Match: its ETag | %d | %zu |\n", currentStatus, current);
}

// A count from 1 to `most`, or 0 when the text is not one.
int Count(const char* text, long most) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && value > 0 && value <= most ? static_cast<int>(value) : 0;
}

// Seconds from 0.1 to an hour, or 0 when the text is not such a number.
double Seconds(const char* text) {
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    return end != text && *end == '\0' && value >= 0.1 && value <= 3600 ? value : 0;
}

std::nullopt_t Refuse(const char* option, const char* needs) {
    std::fprintf(stderr, "leaderboard_load_bench: %s needs %s\n", option, needs);
    return std::nullopt;
}

// The settings, or none after saying which option was wrong.
std::optional<Settings> ParseSettings(int argc, char** argv) {
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        const char* option = argv[i];
        const std::string_view name = option;
        if (name == "--everysec") {
            settings.everySecond = true;
            continue;
        }
        // Each count with its most: threads per phase, turns, requests.
        const auto [count, most] =
            name == "--uploads"            ? std::pair{&settings.uploads, 10'000'000L}
            : name == "--downloads"        ? std::pair{&settings.downloads, 10'000'000L}
            : name == "--rounds"           ? std::pair{&settings.rounds, 1'000L}
            : name == "--clients"          ? std::pair{&settings.clients, 1'000L}
            : name == "--download-clients" ? std::pair{&settings.downloadClients, 1'000L}
                                           : std::pair{static_cast<int*>(nullptr), 0L};
        if (count == nullptr && name != "--seconds" && name != "--dir") {
            std::fprintf(stderr, "leaderboard_load_bench: unknown option %s\n", option);
            return std::nullopt;
        }
        const char* value = i + 1 < argc ? argv[++i] : "";
        if (count != nullptr && (*count = Count(value, most)) == 0) {
            return Refuse(option, ("a count from 1 to " + std::to_string(most)).c_str());
        }
        if (name == "--seconds" && (settings.seconds = Seconds(value)) == 0) {
            return Refuse(option, "seconds from 0.1 to 3600");
        }
        if (name == "--dir" && (settings.dir = value).empty()) {
            return Refuse(option, "a folder");
        }
    }
    settings.uploads = std::max(settings.uploads, settings.clients * settings.rounds);
    settings.downloads = std::max(settings.downloads, settings.downloadClients * settings.rounds);
    return settings;
}

int Failures(const SetupResult& result) {
    int failures = result.wideUploads.failures + result.downloads.measured.failures +
                   result.downloads.baseline.failures;
    for (const Paired& phase : result.narrowUploads) {
        failures += phase.measured.failures;
    }
    return failures;
}

struct Row {
    std::string store;
    int instances = 0;
    bool redis = false;
    std::optional<SetupResult> result;
};

void PrintRow(const Row& row) {
    const SetupResult& result = *row.result;
    const Paired& downloads = result.downloads;
    std::printf(
        "| %s | %d | %.0f / %.0f / %.0f | %.2f / %.2f ms | %.0f | %.2f ms | %.2f ms | %d |\n",
        row.store.c_str(), row.instances, PerSecond(result.narrowUploads[0].measured),
        PerSecond(result.narrowUploads[1].measured), PerSecond(result.wideUploads),
        Percentile(result.narrowUploads[0].measured.latenciesMs, 0.99),
        Percentile(result.wideUploads.latenciesMs, 0.99), PerSecond(downloads.measured),
        Percentile(downloads.measured.latenciesMs, 0.99),
        Percentile(downloads.baseline.latenciesMs, 0.99), Failures(result));
}

void PrintRatios(const std::vector<Row>& rows, const Settings& settings) {
    std::printf("\n| by turns with its baseline | service /s | baseline /s | ratio |\n");
    std::printf("|---|---|---|---|\n");
    for (const Row& row : rows) {
        if (!row.result) {
            continue;
        }
        if (!row.redis) {
            for (std::size_t phase = 0; phase < row.result->narrowUploads.size(); ++phase) {
                const Paired& paired = row.result->narrowUploads[phase];
                std::printf(
                    "| %s: uploads on %zu connection%s / raw commits | %.0f | %.0f | "
                    "%.2f |\n",
                    row.store.c_str(), phase + 1, phase == 0 ? "" : "s", PerSecond(paired.measured),
                    PerSecond(paired.baseline), MedianRatio(paired));
            }
        }
        const Paired& downloads = row.result->downloads;
        std::printf(
            "| %s, %d instance%s: downloads on %d connections / constant reply | %.0f | "
            "%.0f | %.2f |\n",
            row.store.c_str(), row.instances, row.instances == 1 ? "" : "s",
            settings.downloadClients, PerSecond(downloads.measured), PerSecond(downloads.baseline),
            MedianRatio(downloads));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<Settings> parsed = ParseSettings(argc, argv);
    if (!parsed) {
        return 2;
    }
    const Settings& settings = *parsed;
    std::string pattern = (settings.dir / "brimtol-leaderboard-load-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::fprintf(stderr, "leaderboard_load_bench: --dir %s: cannot make a folder in it: %s\n",
                     settings.dir.c_str(), std::strerror(errno));
        return 2;
    }
    const std::filesystem::path scratch = pattern;
    const std::string redisSync = settings.everySecond ? "everysec" : "always";
    const Setup setups[] = {{"SQLite (WAL, synchronous=FULL)", false, 1},
                            {"Redis (appendfsync ", true, 1},
                            {"Redis (appendfsync ", true, 2}};
    std::printf(
        "leaderboard load: keep-alive connections to 127.0.0.1, spread over the instances; board "
        "of %d entries; per phase at most %d uploads (from 1, 2 and %d connections) or %d "
        "downloads (from %d connections) in %.0f s; the baselines in the same time, by turns in "
        "%d rounds\n\n",
        kBoardEntries, settings.uploads, settings.clients, settings.downloads,
        settings.downloadClients, settings.seconds, settings.rounds);
    std::printf(
        "| store | instances | uploads/s, 1 / 2 / %d connections | upload p99, 1 / %d | "
        "downloads/s | download p99 | constant reply p99 | failures |\n",
        settings.clients, settings.clients);
    std::printf("|---|---|---|---|---|---|---|---|\n");
    int failures = 0;
    int run = 0;
    std::vector<Row> rows;
    for (const Setup& setup : setups) {
        Row& row = rows.emplace_back();
        row.store = setup.redis ? std::string(setup.store) + redisSync + ")" : setup.store;
        row.instances = setup.instances;
        row.redis = setup.redis;
        try {
            row.result = Run(setup, settings, scratch / ("setup" + std::to_string(++run)));
            PrintRow(row);
            failures += Failures(*row.result);
        } catch (const std::exception& error) {
            std::printf("| %s | %d | did not run: %s |\n", row.store.c_str(), setup.instances,
                        error.what());
            ++failures;
        }
        std::fflush(stdout);
    }
    PrintRatios(rows, settings);
    PrintDownloadSizes(scratch / "sizes");
    std::filesystem::remove_all(scratch);
    return failures == 0 ? 0 : 1;
}
