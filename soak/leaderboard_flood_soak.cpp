// Load test of the leaderboard service under a crowd that holds its connections: while slow
// clients (a header byte every 3 s) and idle ones (connected, silent) stay connected, two
// well-behaved clients from another network measure their latency: one asks for the probe, the
// board and an upload in turn, each on a new connection, the other asks for the probe on one
// connection it keeps alive. The crowd comes from --addresses addresses spread over --networks
// networks (IPv4 /24s of 127.0.0.0/8, or with --ipv6 /48s of 2001:db8::/32, their addresses
// /64s) and runs in processes of its own, each holding a few thousand connections. Runs the real
// program in a network namespace of its own (with only a loopback) when it may make one: IPv6
// needs it, and is skipped, saying why, when it cannot. Prints one summary line; exits 1 when a
// request failed, a p99 is above the bound, a process of the crowd ended early or the service did
// not stop cleanly.
//   leaderboard_flood_soak [--slow N] [--idle N] [--addresses N] [--networks N] [--ipv6 1]
//                          [--max-connections N] [--seconds S] [--p99-ms MS] [--service PROGRAM]
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "soak/child_process.h"
#include "soak/leaderboard_process.h"
#include "soak/loopback_namespace.h"
#include "soak/scratch_dir.h"
#include "soak/slow_clients.h"

namespace {

using Clock = std::chrono::steady_clock;

// Connections one process of the crowd holds at most: well below any open-file limit.
constexpr std::size_t kCrowdPerProcess = 5000;
// How often a process of the crowd says how many of its connections are up.
constexpr auto kCrowdReportEvery = std::chrono::milliseconds(100);
// A well-behaved client's patience, and the pause between its requests.
constexpr int kPatienceSeconds = 5;
constexpr auto kFreshPause = std::chrono::milliseconds(10);
constexpr auto kKeptPause = std::chrono::milliseconds(50);

struct Settings {
    std::size_t slow = 500;
    std::size_t idle = 2000;
    std::size_t addresses = 100;
    std::size_t networks = 1;
    bool ipv6 = false;
    std::size_t maxConnections = 0;
    double seconds = 20;
    double p99BoundMs = 50;
    std::string service = BRIMTOL_LEADERBOARD_BINARY;
    // A process of the crowd: the service's port and its first client's number.
    int port = 0;
    std::size_t first = 0;
};

Settings ParseSettings(int argc, char** argv, int from) {
    Settings settings;
    for (int i = from; i + 1 < argc; i += 2) {
        const std::string_view option = argv[i];
        const char* value = argv[i + 1];
        const auto count = [value] { return std::strtoul(value, nullptr, 10); };
        if (option == "--slow") {
            settings.slow = count();
        } else if (option == "--idle") {
            settings.idle = count();
        } else if (option == "--addresses") {
            settings.addresses = std::max(1ul, count());
        } else if (option == "--networks") {
            settings.networks = std::max(1ul, count());
        } else if (option == "--ipv6") {
            settings.ipv6 = count() != 0;
        } else if (option == "--max-connections") {
            settings.maxConnections = count();
        } else if (option == "--seconds") {
            settings.seconds = std::max(1.0, std::atof(value));
        } else if (option == "--p99-ms") {
            settings.p99BoundMs = std::atof(value);
        } else if (option == "--service") {
            settings.service = value;
        } else if (option == "--port") {
            settings.port = static_cast<int>(count());
        } else if (option == "--first") {
            settings.first = count();
        }
    }
    return settings;
}

soak::SlowClients::Crowd CrowdOf(const Settings& settings) {
    return {.slow = settings.slow,
            .idle = settings.idle,
            .addresses = settings.addresses,
            .networks = settings.networks,
            .ipv6 = settings.ipv6,
            .first = settings.first};
}

// The crowd and the service both hold a descriptor per connection.
void RaiseFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// One process of the crowd: holds its share until it is killed, saying on stdout how many of its
// connections are up and how many the service let go.
int RunCrowdPart(const Settings& settings) {
    RaiseFileLimit();
    soak::SlowClients crowd(settings.port, CrowdOf(settings));
    while (true) {
        std::this_thread::sleep_for(kCrowdReportEvery);
        std::printf("up %zu reopened %zu\n", crowd.Connected(), crowd.Reopened());
        std::fflush(stdout);
    }
}

// The whole crowd, over as many processes as it takes.
class Crowd {
  public:
    // Connections up, and connections the service let go that were up.
    struct Counts {
        std::size_t up = 0;
        std::size_t reopened = 0;
    };

    Crowd(const Settings& settings, const std::filesystem::path& scratch) {
        const std::size_t total = settings.slow + settings.idle;
        for (std::size_t first = 0; first < total; first += kCrowdPerProcess) {
            const std::size_t end = std::min(total, first + kCrowdPerProcess);
            const std::size_t slow =
                settings.slow > first ? std::min(settings.slow, end) - first : 0;
            std::vector<std::string> argv = {
                std::filesystem::read_symlink("/proc/self/exe").string(), "crowd"};
            const auto pass = [&argv](const char* option, std::size_t value) {
                argv.insert(argv.end(), {option, std::to_string(value)});
            };
            pass("--port", static_cast<std::size_t>(settings.port));
            pass("--first", first);
            pass("--slow", slow);
            pass("--idle", end - first - slow);
            pass("--addresses", settings.addresses);
            pass("--networks", settings.networks);
            pass("--ipv6", settings.ipv6);
            parts.push_back(std::make_unique<soak::ChildProcess>(
                argv, scratch / ("crowd" + std::to_string(parts.size()))));
        }
    }

    // Waits until all of the crowd is up, or as many as the service will hold (no more came up
    // for a second), at most `patience`.
    void AwaitUp(std::size_t total, std::chrono::milliseconds patience) const {
        const auto deadline = Clock::now() + patience;
        std::size_t most = 0;
        auto grew = Clock::now();
        for (std::size_t up = Reported().up; up < total && Clock::now() < deadline;
             up = Reported().up) {
            if (up > most) {
                most = up;
                grew = Clock::now();
            } else if (Clock::now() - grew > std::chrono::seconds(1)) {
                return;
            }
            std::this_thread::sleep_for(kCrowdReportEvery);
        }
    }
    // What the processes' last reports add up to.
    Counts Reported() const {
        Counts sum;
        for (const auto& part : parts) {
            const std::string out = part->Stdout();
            const std::size_t last = out.rfind("up ", out.size() > 1 ? out.size() - 2 : 0);
            Counts counts;
            if (last != std::string::npos && std::sscanf(out.c_str() + last, "up %zu reopened %zu",
                                                         &counts.up, &counts.reopened) == 2) {
                sum.up += counts.up;
                sum.reopened += counts.reopened;
            }
        }
        return sum;
    }
    // Whether a process of the crowd ended before it was told to.
    bool Broke() const {
        return std::any_of(parts.begin(), parts.end(), [](const auto& part) {
            return part->Wait(std::chrono::milliseconds(0)) != soak::ChildProcess::kStillRunning;
        });
    }

  private:
    std::vector<std::unique_ptr<soak::ChildProcess>> parts;
};

double Percentile(const std::vector<double>& sorted, double fraction) {
    if (sorted.empty()) {
        return 0;
    }
    return sorted[static_cast<std::size_t>(fraction * static_cast<double>(sorted.size() - 1))];
}

struct Latencies {
    std::vector<double> ms;
    int failures = 0;

    void Add(Clock::time_point sent, bool failed) {
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        failures += failed;
    }
    std::string Summary() const {
        char line[160];
        std::snprintf(line, sizeof line,
                      "%zu requests, %d failed, p50 %.2f ms, p99 %.2f ms, max %.2f ms", ms.size(),
                      failures, Percentile(ms, 0.5), Percentile(ms, 0.99),
                      ms.empty() ? 0.0 : ms.back());
        return line;
    }
};

// What a game does now and then: probe, read the board, upload; each time on a new connection.
// A request that fails counts with the time it took to fail.
Latencies RunFreshClient(const std::string& host, int port, const soak::LeaderboardProcess& board,
                         Clock::time_point end) {
    const std::string targets[] = {
        "/health",
        "/lb/" + board.PublicCode() + "/pipe",
        "/lb/" + board.PrivateCode() + "/add-pipe/Steady/",
    };
    Latencies result;
    for (int i = 0; Clock::now() < end; ++i) {
        std::string target = targets[i % 3];
        if (i % 3 == 2) {
            target += std::to_string(i);
        }
        httplib::Client client(host, port);
        client.set_connection_timeout(kPatienceSeconds, 0);
        client.set_read_timeout(kPatienceSeconds, 0);
        client.set_write_timeout(kPatienceSeconds, 0);
        const auto sent = Clock::now();
        const httplib::Result reply = client.Get(target);
        result.Add(sent, !reply || reply->status != 200);
        std::this_thread::sleep_for(kFreshPause);
    }
    std::sort(result.ms.begin(), result.ms.end());
    return result;
}

// A connection of a client that keeps it between its requests, on plain sockets so that the
// service letting it go shows as a failed request rather than as a quiet reconnection.
class KeptConnection {
  public:
    explicit KeptConnection(const sockaddr_storage& to) : to(to) {}
    ~KeptConnection() { Close(); }

    // Asks for the probe and reads the answer whole; false when it did not come, in time, with
    // status 200. A connection the service closed, or said it would, is opened anew next time.
    bool Probe() {
        if (fd < 0 && !Open()) {
            return false;
        }
        constexpr std::string_view kRequest = "GET /health HTTP/1.1\r\nHost: soak\r\n\r\n";
        if (send(fd, kRequest.data(), kRequest.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(kRequest.size())) {
            Close();
            return false;
        }
        std::string reply;
        const bool whole = ReadReply(reply);
        if (!whole || reply.find("\r\nConnection: close\r\n") != std::string::npos) {
            Close();
        }
        return whole && reply.starts_with("HTTP/1.1 200 ");
    }

  private:
    bool Open() {
        const socklen_t length =
            to.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
        fd = socket(to.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int yes = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr*>(&to), length) != 0) {
            Close();
            return false;
        }
        return true;
    }

    void Close() {
        if (fd >= 0) {
            close(fd);
        }
        fd = -1;
    }

    // Reads the headers and as much body as their Content-Length says.
    bool ReadReply(std::string& reply) const {
        const auto deadline = Clock::now() + std::chrono::seconds(kPatienceSeconds);
        std::size_t wanted = std::string::npos;
        while (reply.size() < wanted) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd readable{fd, POLLIN, 0};
            char chunk[4096];
            if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0) {
                return false;
            }
            const ssize_t count = recv(fd, chunk, sizeof chunk, 0);
            if (count <= 0) {
                return false;
            }
            reply.append(chunk, static_cast<std::size_t>(count));
            const std::size_t headersEnd = reply.find("\r\n\r\n");
            const std::size_t length = reply.find("\r\nContent-Length: ");
            if (headersEnd != std::string::npos && length != std::string::npos) {
                wanted = headersEnd + 4 + std::strtoul(reply.c_str() + length + 18, nullptr, 10);
            }
        }
        return true;
    }

    sockaddr_storage to;
    int fd = -1;
};

Latencies RunKeptClient(const sockaddr_storage& to, Clock::time_point end) {
    KeptConnection connection(to);
    Latencies result;
    while (Clock::now() < end) {
        const auto sent = Clock::now();
        result.Add(sent, !connection.Probe());
        std::this_thread::sleep_for(kKeptPause);
    }
    std::sort(result.ms.begin(), result.ms.end());
    return result;
}

std::string Describe(const Settings& settings) {
    char text[200];
    std::snprintf(text, sizeof text, "%zu slow + %zu idle connections from %zu %s in %zu %s",
                  settings.slow, settings.idle, settings.addresses,
                  settings.ipv6 ? "IPv6 /64s" : "addresses", settings.networks,
                  settings.ipv6 ? "/48s" : "/24s");
    return text;
}

int Run(Settings settings, const std::filesystem::path& scratch) {
    soak::LeaderboardProcess service(settings.service, scratch);
    std::vector<std::string> options = {"--bind", settings.ipv6 ? "::1" : "127.0.0.1"};
    if (settings.maxConnections > 0) {
        options.insert(options.end(),
                       {"--max-connections", std::to_string(settings.maxConnections)});
    }
    settings.port = service.Serve(options);
    if (settings.port <= 0) {
        std::fprintf(stderr, "leaderboard flood: the service did not start: %s\n",
                     service.Problem().c_str());
        return 1;
    }
    Latencies fresh;
    Latencies kept;
    Crowd::Counts crowdAtTheEnd;
    bool crowdBroke = false;
    {
        Crowd crowd(settings, scratch);
        crowd.AwaitUp(settings.slow + settings.idle, std::chrono::seconds(10));
        const Clock::time_point end =
            Clock::now() + std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<double>(settings.seconds));
        std::thread keptClient([&] {
            kept = RunKeptClient(soak::SlowClients::To(CrowdOf(settings), settings.port), end);
        });
        fresh = RunFreshClient(settings.ipv6 ? "::1" : "127.0.0.1", settings.port, service, end);
        keptClient.join();
        crowdAtTheEnd = crowd.Reported();
        crowdBroke = crowd.Broke();
    }
    const int stopped = service.End(SIGTERM);
    if (stopped != 0) {
        std::fprintf(stderr, "leaderboard flood: the service ended with status %d: %s\n", stopped,
                     service.Problem().c_str());
    }
    if (crowdBroke) {
        std::fprintf(stderr, "leaderboard flood: a process of the crowd ended early\n");
    }
    const bool pass = fresh.failures == 0 && kept.failures == 0 &&
                      Percentile(fresh.ms, 0.99) <= settings.p99BoundMs &&
                      Percentile(kept.ms, 0.99) <= settings.p99BoundMs && stopped == 0 &&
                      !crowdBroke;
    std::printf(
        "leaderboard flood: %s (%zu up at the end, %zu let go and reopened); new connections: %s; "
        "kept alive: %s: %s (p99 <= %g ms)\n",
        Describe(settings).c_str(), crowdAtTheEnd.up, crowdAtTheEnd.reopened,
        fresh.Summary().c_str(), kept.Summary().c_str(), pass ? "PASS" : "FAIL",
        settings.p99BoundMs);
    return pass ? 0 : 1;
}

// The crowd's IPv6 addresses exist only on the namespace's loopback.
std::string GiveCrowdItsAddresses(const Settings& settings) {
    for (std::size_t address = 0; settings.ipv6 && address < settings.addresses; ++address) {
        const sockaddr_storage from = soak::SlowClients::From(CrowdOf(settings), address);
        const std::string problem =
            soak::LoopbackNamespace::Add(reinterpret_cast<const sockaddr_in6&>(from).sin6_addr);
        if (!problem.empty()) {
            return problem;
        }
    }
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string_view(argv[1]) == "crowd") {
        return RunCrowdPart(ParseSettings(argc, argv, 2));
    }
    const Settings settings = ParseSettings(argc, argv, 1);
    RaiseFileLimit();
    // Without a namespace of its own the crowd comes from the machine's loopback: only IPv4.
    std::string unisolated = soak::LoopbackNamespace::Enter();
    if (unisolated.empty()) {
        unisolated = GiveCrowdItsAddresses(settings);
    }
    if (!unisolated.empty() && settings.ipv6) {
        std::printf(
            "leaderboard flood: %s: SKIPPED: the crowd's IPv6 networks need a network "
            "namespace of the soak's own (CAP_SYS_ADMIN): %s\n",
            Describe(settings).c_str(), unisolated.c_str());
        return 0;
    }
    try {
        const soak::ScratchDir scratch("brimtol-flood-");
        return Run(settings, scratch.path());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "leaderboard flood: %s\n", error.what());
        return 1;
    }
}
