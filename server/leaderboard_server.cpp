#include "server/leaderboard_server.h"

#include <dirent.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "server/board_codes.h"
#include "server/leaderboard_store.h"
#include "server/name_rules.h"
#include "server/upload_rate_limiter.h"

namespace server {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMaxReplyEntries = 10000;
constexpr std::size_t kRequestsPerConnection = 1000;
constexpr time_t kIdleConnectionSeconds = 1;
constexpr std::size_t kWorkerThreads = 64;
constexpr std::size_t kMaxRequestBody = 4096;
constexpr std::size_t kMaxLoggedSegment = 48;
constexpr const char* kTextType = "text/plain; charset=utf-8";

// When the request being answered on this thread arrived; the library calls the router and then
// the logger on the thread that reads the request.
thread_local std::optional<Clock::time_point> requestStart;

// The path of a request target split at "/", still percent-encoded; the query is dropped.
std::vector<std::string_view> PathSegments(std::string_view target) {
    std::string_view path = target.substr(0, target.find('?'));
    std::vector<std::string_view> segments;
    std::size_t begin = 0;
    while (true) {
        const std::size_t end = path.find('/', begin);
        segments.push_back(path.substr(begin, end - begin));
        if (end == std::string_view::npos) {
            return segments;
        }
        begin = end + 1;
    }
}

bool IsDownload(const std::vector<std::string_view>& path) {
    return path.size() == 4 && path[0].empty() && path[1] == "lb" && path[3] == "pipe";
}

bool IsUpload(const std::vector<std::string_view>& path) {
    return path.size() == 6 && path[0].empty() && path[1] == "lb" && path[3] == "add-pipe";
}

bool IsHealth(const std::vector<std::string_view>& path) {
    return path.size() == 2 && path[0].empty() && path[1] == "health";
}

void Answer(httplib::Response& response, int status, const std::string& body) {
    response.status = status;
    response.set_header("Cache-Control", "no-store");
    response.set_content(body, kTextType);
}

// The one answer for every unknown code and path, so that it tells nothing about which boards
// exist.
void AnswerNotFound(httplib::Response& response) {
    Answer(response, 404, "not found\n");
}

// A segment as it may appear in a log line: printable ASCII only, cut to a sane length.
std::string Printable(std::string_view segment) {
    std::string shown;
    for (unsigned char c : segment.substr(0, kMaxLoggedSegment)) {
        if (c > 0x20 && c < 0x7f && c != '\\') {
            shown += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            shown += escaped;
        }
    }
    return segment.size() > kMaxLoggedSegment ? shown + "..." : shown;
}

// The request's path for the log: the access code always becomes "<code>", and paths we do not
// serve are not shown at all, since a mistyped route may still carry a code.
std::string LoggedPath(std::string_view target) {
    const std::vector<std::string_view> path = PathSegments(target);
    std::string shown = "/...";
    if (IsHealth(path)) {
        shown = "/health";
    } else if (IsDownload(path)) {
        shown = "/lb/<code>/pipe";
    } else if (IsUpload(path)) {
        shown = "/lb/<code>/add-pipe/" + Printable(path[4]) + "/" + Printable(path[5]);
    } else if (path.size() >= 3 && path[0].empty() && path[1] == "lb") {
        shown = "/lb/<code>/...";
    }
    return target.find('?') == std::string_view::npos ? shown : shown + "?...";
}

std::int64_t UnixMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string Shown(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

void CheckOptions(const LeaderboardServer::Options& options) {
    if (!std::isfinite(options.uploadBurst) || options.uploadBurst < 1) {
        throw std::invalid_argument("upload burst " + Shown(options.uploadBurst) +
                                    ": must be a number of at least 1");
    }
    if (!std::isfinite(options.uploadRate) || options.uploadRate < 0) {
        throw std::invalid_argument("upload rate " + Shown(options.uploadRate) +
                                    ": must be a number of at least 0");
    }
    if (options.port < 0 || options.port > 65535) {
        throw std::invalid_argument("port " + std::to_string(options.port) +
                                    ": must be from 0 to 65535");
    }
}

// The port a socket is bound to, or 0 when it is no TCP/IP socket.
int LocalPort(int fd) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return 0;
    }
    if (address.ss_family == AF_INET) {
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    }
    if (address.ss_family == AF_INET6) {
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    }
    return 0;
}

// The HTTP library (0.11) lets an idle keep-alive connection wait out its whole timeout before
// a stop completes. Shutting down the reading side of every connection accepted on our port
// wakes those at once, while a request under way still gets its answer.
void WakeConnections(int port) {
    DIR* fds = opendir("/proc/self/fd");
    if (fds == nullptr) {
        return;
    }
    while (const dirent* entry = readdir(fds)) {
        const int fd = std::atoi(entry->d_name);
        int listening = 1;
        socklen_t size = sizeof listening;
        if (fd > 2 && LocalPort(fd) == port &&
            getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) == 0 && !listening) {
            shutdown(fd, SHUT_RD);
        }
    }
    closedir(fds);
}

LeaderboardServer::Board PublicView(const StoredBoard& board) {
    return {board.privateCode, board.publicCode};
}

}  // namespace

LeaderboardServer::LeaderboardServer(Options options) : options(std::move(options)) {
    CheckOptions(this->options);
    store = std::make_unique<LeaderboardStore>(this->options.db);
    if (store->ReadOnly()) {
        std::fprintf(stderr,
                     "leaderboard: %s may only be read; serving downloads, uploads answer 503\n",
                     this->options.db.c_str());
    }
    boards = store->Boards();
    rateLimiter =
        std::make_unique<UploadRateLimiter>(this->options.uploadBurst, this->options.uploadRate);
    http = std::make_unique<httplib::Server>();
    http->set_pre_routing_handler(
        [this](const httplib::Request& request, httplib::Response& response) {
            requestStart = Clock::now();
            Route(request, response);
            return httplib::Server::HandlerResponse::Handled;
        });
    if (this->options.log) {
        http->set_logger(
            [this](const httplib::Request& request, const httplib::Response& response) {
                LogRequest(request, response);
            });
    }
    // The library's default adds SO_REUSEPORT, which would let a second service bind the same
    // port and silently take half the requests; a restart only needs SO_REUSEADDR.
    http->set_socket_options([](int socket) {
        int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    http->set_keep_alive_max_count(kRequestsPerConnection);
    // Each open connection holds a worker while it idles: game clients keep theirs
    // open, so idle ones are let go soon and there are workers for many players.
    http->set_keep_alive_timeout(kIdleConnectionSeconds);
    http->new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
    http->set_payload_max_length(kMaxRequestBody);
    // Replies are small; waiting to fill a segment would only add latency.
    http->set_tcp_nodelay(true);
}

LeaderboardServer::~LeaderboardServer() {
    Stop();
}

int LeaderboardServer::Start() {
    if (listener.joinable()) {
        throw std::logic_error("the leaderboard server is already started");
    }
    int port = options.port;
    if (port == 0) {
        port = http->bind_to_any_port(options.bind);
    } else if (!http->bind_to_port(options.bind, port)) {
        port = -1;
    }
    if (port <= 0) {
        throw std::runtime_error("cannot listen on " + options.bind + ":" +
                                 std::to_string(options.port));
    }
    boundPort = port;
    listener = std::thread([this] {
        http->listen_after_bind();
        listenerDone = true;
    });
    // Until the loop runs, a stop request would be lost and Stop() would wait forever.
    while (!http->is_running() && !listenerDone) {
        std::this_thread::yield();
    }
    return port;
}

void LeaderboardServer::Stop() {
    if (listener.joinable()) {
        http->stop();
        WakeConnections(boundPort);
        listener.join();
    }
}

LeaderboardServer::Board LeaderboardServer::EnsureBoard() {
    std::unique_lock lock(boardsMutex);
    if (boards.empty()) {
        boards.push_back(
            store->AddBoard(BoardCodes::NewPrivateCode(), BoardCodes::NewPublicCode()));
    }
    return PublicView(boards.front());
}

LeaderboardServer::Board LeaderboardServer::CreateBoard() {
    std::unique_lock lock(boardsMutex);
    boards.push_back(store->AddBoard(BoardCodes::NewPrivateCode(), BoardCodes::NewPublicCode()));
    return PublicView(boards.back());
}

bool LeaderboardServer::HasBoards() const {
    std::shared_lock lock(boardsMutex);
    return !boards.empty();
}

std::optional<std::int64_t> LeaderboardServer::FindBoard(std::string_view code,
                                                         bool privateCode) const {
    std::shared_lock lock(boardsMutex);
    std::optional<std::int64_t> found;
    for (const StoredBoard& board : boards) {
        if (BoardCodes::Matches(code, privateCode ? board.privateCode : board.publicCode)) {
            found = board.id;
        }
    }
    return found;
}

void LeaderboardServer::Route(const httplib::Request& request, httplib::Response& response) {
    if (request.method != "GET") {
        response.set_header("Allow", "GET");
        Answer(response, 405, "only GET is served\n");
        return;
    }
    // The raw target, not the library's decoded path: an encoded "/" or line break in a name
    // must not change the route.
    const std::vector<std::string_view> path = PathSegments(request.target);
    if (IsHealth(path)) {
        Answer(response, 200, "ok");
    } else if (IsDownload(path)) {
        AnswerDownload(path, response);
    } else if (IsUpload(path)) {
        AnswerUpload(request, path, response);
    } else {
        AnswerNotFound(response);
    }
}

void LeaderboardServer::AnswerUpload(const httplib::Request& request,
                                     const std::vector<std::string_view>& path,
                                     httplib::Response& response) {
    // Every attempt costs a token, refused or not, which also slows down guessing codes.
    if (!rateLimiter->TryTake(request.remote_addr, Clock::now())) {
        response.set_header("Retry-After", std::to_string(rateLimiter->RetryAfterSeconds()));
        Answer(response, 429, "too many uploads; try again later\n");
        return;
    }
    const std::optional<std::string> name = NameRules::DecodeSegment(path[4]);
    if (!name) {
        Answer(response, 400, "name: bad percent-encoding\n");
        return;
    }
    if (std::optional<std::string> problem = NameRules::NameProblem(*name)) {
        Answer(response, 400, *problem + "\n");
        return;
    }
    const std::optional<std::string> levelText = NameRules::DecodeSegment(path[5]);
    const std::optional<std::int32_t> level =
        levelText ? NameRules::ParseLevel(*levelText) : std::nullopt;
    if (!level) {
        Answer(response, 400, "level: not a 32-bit decimal integer\n");
        return;
    }
    const std::optional<std::int64_t> board = FindBoard(path[2], true);
    if (!board) {
        AnswerNotFound(response);
        return;
    }
    if (store->ReadOnly()) {
        Answer(response, 503, "the board cannot be written now; uploads are refused\n");
        return;
    }
    try {
        store->AddUpload({*board, *name, *level, UnixMilliseconds()});
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "leaderboard: %s\n", failure.what());
        Answer(response, 500, "the upload could not be stored\n");
        return;
    }
    Answer(response, 200, "ok");
}

void LeaderboardServer::AnswerDownload(const std::vector<std::string_view>& path,
                                       httplib::Response& response) {
    const std::optional<std::int64_t> board = FindBoard(path[2], false);
    if (!board) {
        AnswerNotFound(response);
        return;
    }
    std::vector<StoredEntry> entries;
    try {
        entries = store->BestEntries(*board, kMaxReplyEntries);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "leaderboard: %s\n", failure.what());
        Answer(response, 500, "the board could not be read\n");
        return;
    }
    std::string body;
    body.reserve(entries.size() * 32);
    for (const StoredEntry& entry : entries) {
        body += entry.name;
        body += '|';
        body += std::to_string(entry.level);
        body += '|';
        body += std::to_string(entry.updatedMs / 1000);
        body += '\n';
    }
    Answer(response, 200, body);
}

void LeaderboardServer::LogRequest(const httplib::Request& request,
                                   const httplib::Response& response) const {
    std::string duration = "-";
    if (requestStart) {
        const double ms =
            std::chrono::duration<double, std::milli>(Clock::now() - *requestStart).count();
        char text[32];
        std::snprintf(text, sizeof text, "%.2fms", ms);
        duration = text;
        requestStart.reset();
    }
    // One write per line, so lines of requests answered side by side never interleave.
    const std::string line = "leaderboard: " + Printable(request.method) + " " +
                             LoggedPath(request.target) + " " + std::to_string(response.status) +
                             " " + duration + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace server
