#include "server/leaderboard_server.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <variant>

#include "replay/replay_codec.h"
#include "server/board_codes.h"
#include "server/board_reply_cache.h"
#include "server/board_store.h"
#include "server/board_version_reads.h"
#include "server/cached_body.h"
#include "server/download_rate_limiter.h"
#include "server/name_forms.h"
#include "server/name_rules.h"
#include "server/refusal_log.h"
#include "server/static_files.h"
#include "server/store_unavailable.h"
#include "server/unsafe_store.h"
#include "server/upload_rate_limiter.h"
#include "server/verified_boards.h"
#include "server/verifier_pool.h"

namespace server {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMaxReplyEntries = 10000;
// How often an unknown code may make the service read the boards again: another instance or an
// operator's command may have added a board or given one new codes. Often enough that new codes
// work at once, seldom enough that guessed ones cost the store little.
constexpr auto kBoardsFreshFor = std::chrono::milliseconds(100);
// The store tries again at most this often while it cannot be reached.
constexpr int kUnavailableRetryAfterSeconds = 2;
constexpr std::size_t kMaxLoggedSegment = 48;
constexpr std::size_t kMostDefaultVerifiers = 8;
constexpr const char* kTextType = "text/plain; charset=utf-8";
// A board's reply is compressed once per change of the board: zlib's default level makes it a
// quarter of its size in a few milliseconds, where its highest takes four times as long for 1%.
constexpr int kBoardGzipLevel = 6;

// The path of a request target split at "/", still percent-encoded; the query is dropped.
std::vector<std::string_view> PathSegments(std::string_view target) {
    // Without a "?" find gives npos, and substr then takes the whole target.
    std::string_view path = target.substr(0, target.find('?'));
    // The segments are views into the target, so its text must outlive them. "/lb/abc/pipe" gives
    // "", "lb", "abc" and "pipe"; a "/" at the end adds one more empty segment, so that path
    // matches no download.
    std::vector<std::string_view> segments;
    std::size_t begin = 0;
    while (true) {
        const std::size_t end = path.find('/', begin);
        // For the last segment end is npos, and end - begin is still at least the length left,
        // which substr cuts to the end of the path.
        segments.push_back(path.substr(begin, end - begin));
        if (end == std::string_view::npos) {
            return segments;
        }
        begin = end + 1;
    }
}

// The leading "/" makes the first segment empty, hence four segments for three names. The code in
// path[2] is not looked at here; FindBoard decides on it.
bool IsDownload(const std::vector<std::string_view>& path) {
    return path.size() == 4 && path[0].empty() && path[1] == "lb" && path[3] == "pipe";
}

// Name and level are path[4] and path[5]. A "%2F" inside the name stays within its segment, while
// a plain "/" there makes seven segments and the path is no upload.
bool IsUpload(const std::vector<std::string_view>& path) {
    return path.size() == 6 && path[0].empty() && path[1] == "lb" && path[3] == "add-pipe";
}

// POST /lb/{private code}/player-key, /player-name and /replay: the verified boards' writes.
bool IsVerifiedPost(const std::vector<std::string_view>& path) {
    return path.size() == 4 && path[0].empty() && path[1] == "lb" &&
           (path[3] == "player-key" || path[3] == "player-name" || path[3] == "replay");
}

bool IsReplayDownload(const std::vector<std::string_view>& path) {
    return path.size() == 5 && path[0].empty() && path[1] == "lb" && path[3] == "replay";
}

// Any path under /lb/{code}/, a route or not.
bool IsBoardRoute(const std::vector<std::string_view>& path) {
    return path.size() >= 3 && path[0].empty() && path[1] == "lb";
}

bool IsHealth(const std::vector<std::string_view>& path) {
    return path.size() == 2 && path[0].empty() && path[1] == "health";
}

bool IsWebConfig(const std::vector<std::string_view>& path) {
    return path.size() == 2 && path[0].empty() && path[1] == "web-config.json";
}

// Every text answer carries no-store, so a board or an error is not kept by a browser or proxy and
// shown later as current.
HttpResponse Answer(int status, std::string body) {
    return {status, {{"Cache-Control", "no-store"}, {"Content-Type", kTextType}}, std::move(body)};
}

// The one answer for every unknown code and path, so that it tells nothing about which boards
// exist.
HttpResponse NotFound() {
    return Answer(404, "not found\n");
}

HttpResponse Unavailable() {
    HttpResponse unavailable = Answer(503, "the board cannot be reached now; try again later\n");
    unavailable.headers.emplace_back("Retry-After", std::to_string(kUnavailableRetryAfterSeconds));
    return unavailable;
}

// A segment as it may appear in a log line: printable ASCII only, cut to a sane length.
std::string Printable(std::string_view segment) {
    std::string shown;
    // The bytes are read as unsigned: a negative char would pass the test below as smaller than
    // 0x20 and print as "ffffff.." instead of two hex digits.
    for (unsigned char c : segment.substr(0, kMaxLoggedSegment)) {
        // The space is escaped because it separates the fields of a log line, and the backslash so
        // that a literal "\x0a" in a request cannot be taken for an escaped byte.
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
    } else if (IsWebConfig(path)) {
        shown = "/web-config.json";
    } else if (IsDownload(path)) {
        shown = "/lb/<code>/pipe";
    } else if (IsUpload(path)) {
        shown = "/lb/<code>/add-pipe/" + Printable(path[4]) + "/" + Printable(path[5]);
    } else if (IsVerifiedPost(path)) {
        shown = "/lb/<code>/" + std::string(path[3]);
    } else if (IsReplayDownload(path)) {
        shown = "/lb/<code>/replay/" + Printable(path[4]);
    } else if (IsBoardRoute(path)) {
        shown = "/lb/<code>/...";
    }
    return target.find('?') == std::string_view::npos ? shown : shown + "?...";
}

// Wall-clock time, because the value is stored and shown to clients as Unix time; the steady clock
// used elsewhere here only measures intervals.
std::int64_t UnixMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string Shown(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// A bucket of `what` ("upload", "download"...): a burst of at least one, a rate of at least 0.
void CheckBudget(const std::string& what, double burst, double rate) {
    if (!std::isfinite(burst) || burst < 1) {
        throw std::invalid_argument(what + " burst " + Shown(burst) +
                                    ": must be a number of at least 1");
    }
    if (!std::isfinite(rate) || rate < 0) {
        throw std::invalid_argument(what + " rate " + Shown(rate) +
                                    ": must be a number of at least 0");
    }
}

void CheckOptions(const LeaderboardServer::Options& options) {
    CheckBudget("upload", options.uploadBurst, options.uploadRate);
    CheckBudget("download", options.downloadBurst, options.downloadRate);
    CheckBudget("network download", options.networkDownloadBurst, options.networkDownloadRate);
    if (options.refusalInterval.count() < 1) {
        throw std::invalid_argument("refusal log interval: must be at least 1 ms");
    }
    if (options.connections.maxConnectionsPerAddress < 1) {
        throw std::invalid_argument("connections per address 0: must be at least 1");
    }
    if (options.port < 0 || options.port > 65535) {
        throw std::invalid_argument("port " + std::to_string(options.port) +
                                    ": must be from 0 to 65535");
    }
    if (options.verifyCpuMs < 1 || options.verifyCpuMs > 600000) {
        throw std::invalid_argument("verify CPU time " + std::to_string(options.verifyCpuMs) +
                                    " ms: must be from 1 to 600000");
    }
    if (options.verifyMaxFrames < 1 || options.verifyMaxFrames > brimtol::ReplayCodec::kMaxFrames) {
        throw std::invalid_argument(
            "verified replays' frames " + std::to_string(options.verifyMaxFrames) +
            ": must be from 1 to " + std::to_string(brimtol::ReplayCodec::kMaxFrames));
    }
}

VerifierPool::Settings PoolSettings(const LeaderboardServer::Options& options) {
    const std::size_t verifiers = options.verifiers > 0
                                      ? options.verifiers
                                      : VerifierPool::UsableProcessors(kMostDefaultVerifiers);
    return {options.verifier.empty() ? VerifierPool::DefaultProgram() : options.verifier, verifiers,
            options.verifyQueue.value_or(2 * verifiers), options.verifyMaxFrames,
            options.verifyCpuMs};
}

// A worker that waits for a verification blocks: more than half the workers must be left for
// everything else.
HttpFront::Limits FrontLimits(const LeaderboardServer::Options& options,
                              const VerifierPool::Settings& pool) {
    HttpFront::Limits limits = options.connections;
    limits.workers = std::max(limits.workers, 2 * (pool.verifiers + pool.queue) + 1);
    // Replays are longer than anything else a client sends.
    limits.request.largeBody = [](std::string_view method, std::string_view target) {
        const std::vector<std::string_view> path = PathSegments(target);
        return method == "POST" && IsVerifiedPost(path) && path[3] == "replay";
    };
    return limits;
}

// "name|level|unix time" lines, in the order given.
std::string ReplyBody(const std::vector<StoredEntry>& entries) {
    std::string body;
    // 32 bytes a line is only a first guess to save reallocations; longer lines still fit, since
    // the string grows.
    body.reserve(entries.size() * 32);
    for (const StoredEntry& entry : entries) {
        body += entry.name;
        body += '|';
        body += std::to_string(entry.level);
        body += '|';
        // Milliseconds are cut to whole seconds: 1700000000999 becomes 1700000000.
        body += std::to_string(entry.updatedMs / 1000);
        body += '\n';
    }
    return body;
}

// What the log counts rather than lines: the client's mistakes and floods (4xx), and a store away
// (503), which come by the thousand a second when they come.
bool IsRefusal(int status) {
    return (status >= 400 && status < 500) || status == 503;
}

// The board takes no new name; the names on it still rise, so this is no reason to retry.
HttpResponse BoardFullAnswer() {
    return Answer(422, "the board is full: it holds " + std::to_string(BoardStore::kMaxEntries) +
                           " names, and takes no new one\n");
}

HttpResponse TooMany(const char* what, int retryAfterSeconds) {
    HttpResponse refused = Answer(429, std::string("too many ") + what + "; try again later\n");
    refused.headers.emplace_back("Retry-After", std::to_string(retryAfterSeconds));
    return refused;
}

LeaderboardServer::Board PublicView(const StoredBoard& board) {
    return {board.privateCode, board.publicCode, board.id, board.Verified()};
}

HttpResponse MethodNotAllowed(const char* allowed) {
    HttpResponse refused = Answer(405, std::string("only ") + allowed + " is served here\n");
    refused.headers.emplace_back("Allow", allowed);
    return refused;
}

}  // namespace

LeaderboardServer::LeaderboardServer(Options options) : options_(std::move(options)) {
    CheckOptions(this->options_);
    store_ = BoardStore::Open(this->options_.db, this->options_.store);
    if (store_->ReadOnly()) {
        std::fprintf(stderr,
                     "leaderboard: %s may only be read; serving downloads, uploads answer 503\n",
                     store_->Where().c_str());
    }
    try {
        RefreshBoards(false);
    } catch (const StoreUnavailable&) {
        // The store said so; the boards are read at the first request it answers.
    }
    versions_ = std::make_unique<BoardVersionReads>();
    replies_ = std::make_unique<BoardReplyCache>();
    rateLimiter_ =
        std::make_unique<UploadRateLimiter>(this->options_.uploadBurst, this->options_.uploadRate);
    downloadLimiter_ = std::make_unique<DownloadRateLimiter>(
        DownloadRateLimiter::Budget{this->options_.downloadBurst, this->options_.downloadRate},
        DownloadRateLimiter::Budget{this->options_.networkDownloadBurst,
                                    this->options_.networkDownloadRate});
    if (this->options_.log) {
        refusals_ = std::make_unique<RefusalLog>(this->options_.refusalInterval);
    }
    if (!this->options_.webRoot.empty()) {
        staticFiles_ = std::make_unique<StaticFiles>(this->options_.webRoot);
    }
    const VerifierPool::Settings pool = PoolSettings(this->options_);
    verifierPool_ = std::make_unique<VerifierPool>(pool);
    verifiedBoards_ = std::make_unique<VerifiedBoards>(*store_, *verifierPool_);
    http_ = std::make_unique<HttpFront>(
        FrontLimits(this->options_, pool), [this](const HttpRequest& request) {
            const Clock::time_point start = Clock::now();
            HttpResponse response = Route(request);
            if (refusals_ != nullptr && IsRefusal(response.status)) {
                refusals_->Count(response.status);
            } else if (this->options_.log) {
                LogRequest(request, response,
                           std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            }
            return response;
        });
}

LeaderboardServer::~LeaderboardServer() {
    // The mutex and the board list are declared after http_ and so are destroyed before it.
    // Requests under way must therefore be finished here, before any member goes.
    Stop();
}

int LeaderboardServer::Start() {
    std::vector<StoredBoard> boards;
    {
        std::shared_lock lock(boardsMutex_);
        boards = boards_;
    }
    // The verifiers start with the service only where a board needs them: the game's own
    // service, for one, never runs them.
    if (std::any_of(boards.begin(), boards.end(),
                    [](const StoredBoard& board) { return board.Verified(); }) &&
        verifierPool_->Start()) {
        verifiedBoards_->CheckTables(boards);
    }
    try {
        if (const std::optional<std::string> loss = UploadLoss()) {
            throw UnsafeStore(store_->Where() + ": " + *loss +
                              "; set appendonly yes and appendfsync always, or serve with "
                              "--accept-upload-loss to take that risk");
        }
    } catch (const StoreUnavailable&) {
        // The store said so; the first upload it answers asks again.
    }
    return http_->Start(options_.bind, options_.port);
}

void LeaderboardServer::Stop() {
    http_->Stop();
}

LeaderboardServer::Board LeaderboardServer::EnsureBoard() {
    // An empty optional means the boards were never read, which must not be taken for an empty
    // store, or a second board would be added. If the store still cannot be read, the exception
    // reaches the caller and nothing is added.
    if (!HasBoards().has_value()) {
        RefreshBoards(false);
    }
    // The lock is held from the test for emptiness through the insert, so two calls at once in
    // this process cannot both add a first board.
    std::unique_lock lock(boardsMutex_);
    if (boards_.empty()) {
        boards_.push_back(
            store_->AddBoard(BoardCodes::NewPrivateCode(), BoardCodes::NewPublicCode()));
    }
    return PublicView(boards_.front());
}

LeaderboardServer::Board LeaderboardServer::CreateBoard(bool verified) {
    std::optional<std::string> levelTable;
    if (verified) {
        const std::filesystem::path program =
            options_.verifier.empty() ? VerifierPool::DefaultProgram() : options_.verifier;
        levelTable = VerifierPool::ReadIdentity(program).levelTable;
    }
    std::unique_lock lock(boardsMutex_);
    boards_.push_back(
        store_->AddBoard(BoardCodes::NewPrivateCode(), BoardCodes::NewPublicCode(), levelTable));
    return PublicView(boards_.back());
}

std::optional<LeaderboardServer::Board> LeaderboardServer::RotateBoard(
    std::optional<std::int64_t> number) {
    const std::optional<std::int64_t> id = BoardNumber(number);
    if (!id) {
        return std::nullopt;
    }
    const StoredBoard fresh{*id, BoardCodes::NewPrivateCode(), BoardCodes::NewPublicCode()};
    // The store changes first and the list after it, so a failed write leaves both with the old
    // codes. In between, an old code may still match the list, but the store refuses it.
    if (!store_->ReplaceCodes(*id, fresh.privateCode, fresh.publicCode)) {
        return std::nullopt;
    }
    std::unique_lock lock(boardsMutex_);
    // The board is looked up again by id, since another thread may have replaced the list after
    // BoardNumber released its lock.
    for (StoredBoard& board : boards_) {
        if (board.id == *id) {
            board = fresh;
        }
    }
    return PublicView(fresh);
}

std::optional<bool> LeaderboardServer::DeleteEntry(std::optional<std::int64_t> number,
                                                   const std::string& name) {
    const std::optional<std::int64_t> id = BoardNumber(number);
    if (!id) {
        return std::nullopt;
    }
    // Two levels of answer: an empty optional means no such board, while false means the board
    // exists without that name.
    return store_->DeleteEntry(*id, name);
}

std::optional<bool> LeaderboardServer::HasBoards() const {
    std::shared_lock lock(boardsMutex_);
    return boardsKnown_ ? std::optional<bool>(!boards_.empty()) : std::nullopt;
}

std::string LeaderboardServer::StoreName() const {
    return store_->Where();
}

std::optional<std::int64_t> LeaderboardServer::BoardNumber(std::optional<std::int64_t> number) {
    // Always reads the store, however recent the list, because operators' commands must see boards
    // that another process added.
    RefreshBoards(false);
    std::shared_lock lock(boardsMutex_);
    for (const StoredBoard& board : boards_) {
        // Without a number the first board in the list matches at once; with number 2 and boards 1
        // and 2, the first is passed over. An empty list matches nothing.
        if (!number || board.id == *number) {
            return board.id;
        }
    }
    return std::nullopt;
}

void LeaderboardServer::RefreshBoards(bool whenStale) {
    {
        std::unique_lock lock(boardsMutex_);
        const Clock::time_point now = Clock::now();
        // With unknown codes at 0, 40 and 120 ms, the first reads the store, the second returns
        // here and the third reads again. Until one read has succeeded there is no such pause.
        if (whenStale && boardsKnown_ && now - boardsRead_ < kBoardsFreshFor) {
            return;
        }
        // Stamped before the read, so other threads with unknown codes return early instead of all
        // asking the store. The lock is then released, so a slow store does not hold up requests
        // whose codes are already in the list.
        boardsRead_ = now;
    }
    std::vector<StoredBoard> fresh = store_->Boards();
    std::unique_lock lock(boardsMutex_);
    boards_ = std::move(fresh);
    boardsKnown_ = true;
}

std::optional<StoredBoard> LeaderboardServer::FindBoard(std::string_view code, bool privateCode) {
    if (std::optional<StoredBoard> found = MatchBoard(code, privateCode)) {
        return found;
    }
    RefreshBoards(true);
    return MatchBoard(code, privateCode);
}

std::optional<StoredBoard> LeaderboardServer::MatchBoard(std::string_view code,
                                                         bool privateCode) const {
    std::shared_lock lock(boardsMutex_);
    const StoredBoard* found = nullptr;
    for (const StoredBoard& board : boards_) {
        if (BoardCodes::Matches(code, privateCode ? board.privateCode : board.publicCode)) {
            found = &board;
        }
    }
    return found != nullptr ? std::optional<StoredBoard>(*found) : std::nullopt;
}

HttpResponse LeaderboardServer::Route(const HttpRequest& request) {
    // The raw target, never a decoded path: an encoded "/" or line break in a name must not
    // change the route.
    const std::vector<std::string_view> path = PathSegments(request.target);
    if (IsVerifiedPost(path)) {
        return request.method == "POST" ? AnswerVerifiedPost(request, path)
                                        : MethodNotAllowed("POST");
    }
    if (request.method != "GET") {
        return MethodNotAllowed("GET");
    }
    if (IsHealth(path)) {
        return Answer(200, "ok");
    }
    if (IsUpload(path)) {
        return AnswerUpload(request, path);
    }
    // What reads the boards (a board, a replay, the page's codes, a mistyped board route) costs
    // a download's token, refused or not: a 404 too, which slows down guessing public codes. The
    // page's own files do not: they are the same for everyone and revalidated by their ETags, and
    // one page load asks for a dozen at once.
    const bool readsBoards = IsBoardRoute(path) || (staticFiles_ != nullptr && IsWebConfig(path));
    if (std::optional<HttpResponse> refused =
            readsBoards ? BeyondDownloadRate(request) : std::nullopt) {
        return std::move(*refused);
    }
    if (IsReplayDownload(path)) {
        return AnswerReplayDownload(path);
    }
    if (IsDownload(path)) {
        return AnswerDownload(request, path);
    }
    if (staticFiles_ != nullptr) {
        if (IsWebConfig(path)) {
            return AnswerWebConfig();
        }
        if (std::optional<HttpResponse> file = staticFiles_->Answer(request)) {
            return std::move(*file);
        }
    }
    return NotFound();
}

HttpResponse LeaderboardServer::AnswerWebConfig() {
    std::optional<StoredBoard> first;
    try {
        first = CurrentFirstBoard();
    } catch (const StoreUnavailable&) {
        return Unavailable();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "leaderboard: %s\n", failure.what());
        return Answer(500, "the board could not be read\n");
    }
    // The codes are letters, digits and "_": nothing to escape.
    const std::string body =
        !first ? "{}"
               : "{\"leaderboardPrivateCode\":\"" + first->privateCode +
                     "\",\"leaderboardPublicCode\":\"" + first->publicCode +
                     "\",\"leaderboardVerified\":" + (first->Verified() ? "true" : "false") + "}";
    return {200, {{"Cache-Control", "no-store"}, {"Content-Type", "application/json"}}, body};
}

std::optional<StoredBoard> LeaderboardServer::CurrentFirstBoard() {
    const auto first = [this]() -> std::optional<StoredBoard> {
        std::shared_lock lock(boardsMutex_);
        return boards_.empty() ? std::nullopt : std::optional<StoredBoard>(boards_.front());
    };
    std::optional<StoredBoard> board = first();
    if (!board) {
        // Another instance or an operator's command may have made one since.
        RefreshBoards(true);
        return first();
    }
    // Asked as a download asks, so a page that starts just after a rotation (by this instance,
    // another or rotate-board) gets the new codes, never the refused ones.
    const std::optional<std::string> version = versions_->Get(board->id, board->publicCode, [&] {
        return store_->BoardVersion(board->id, board->publicCode);
    });
    if (!version) {
        RefreshBoards(false);
        board = first();
    }
    return board;
}

std::optional<HttpResponse> LeaderboardServer::BeyondUploadRate(const HttpRequest& request) {
    if (rateLimiter_->TryTake(request.remoteAddress, Clock::now())) {
        return std::nullopt;
    }
    return TooMany("uploads", rateLimiter_->RetryAfterSeconds());
}

std::optional<HttpResponse> LeaderboardServer::BeyondDownloadRate(const HttpRequest& request) {
    const std::optional<int> wait = downloadLimiter_->TryTake(request.remoteAddress, Clock::now());
    return wait ? std::optional<HttpResponse>(TooMany("downloads", *wait)) : std::nullopt;
}

std::optional<std::string> LeaderboardServer::UploadLoss() {
    if (uploadsSafe_) {
        return std::nullopt;
    }
    std::optional<std::string> loss = store_->CrashLoss();
    if (loss && options_.acceptUploadLoss) {
        if (!uploadsSafe_.exchange(true)) {
            std::fprintf(stderr,
                         "leaderboard: %s: %s; serving anyway, as --accept-upload-loss says\n",
                         store_->Where().c_str(), loss->c_str());
        }
        return std::nullopt;
    }
    uploadsSafe_ = !loss;
    return loss;
}

std::optional<HttpResponse> LeaderboardServer::BeyondSafety() {
    const std::optional<std::string> loss = UploadLoss();
    if (!loss) {
        return std::nullopt;
    }
    if (!unsafeSaid_.exchange(true)) {
        std::fprintf(stderr,
                     "leaderboard: %s: %s; uploads answer 503 until appendonly is yes and "
                     "appendfsync always (or the service runs with --accept-upload-loss)\n",
                     store_->Where().c_str(), loss->c_str());
    }
    HttpResponse refused =
        Answer(503, "the board cannot take uploads now: its store could lose them\n");
    refused.headers.emplace_back("Retry-After", std::to_string(kUnavailableRetryAfterSeconds));
    return refused;
}

HttpResponse LeaderboardServer::AnswerUpload(const HttpRequest& request,
                                             const std::vector<std::string_view>& path) {
    // Every attempt costs a token, refused or not, which also slows down guessing codes.
    if (std::optional<HttpResponse> refused = BeyondUploadRate(request)) {
        return std::move(*refused);
    }
    const std::optional<std::string> name = NameRules::DecodeSegment(path[4]);
    if (!name) {
        return Answer(400, "name: bad percent-encoding\n");
    }
    const std::variant<NameForms::Forms, std::string> forms = NameForms::Of(*name);
    if (const std::string* problem = std::get_if<std::string>(&forms)) {
        return Answer(400, *problem + "\n");
    }
    const std::optional<std::string> levelText = NameRules::DecodeSegment(path[5]);
    const std::optional<std::int32_t> level =
        levelText ? NameRules::ParseLevel(*levelText) : std::nullopt;
    if (!level) {
        return Answer(400, "level: not a 32-bit decimal integer\n");
    }
    try {
        const std::optional<StoredBoard> board = FindBoard(path[2], true);
        if (!board) {
            return NotFound();
        }
        if (board->Verified()) {
            return Answer(403, "this board raises levels only through replays\n");
        }
        if (store_->ReadOnly()) {
            return Answer(503, "the board cannot be written now; uploads are refused\n");
        }
        if (std::optional<HttpResponse> unsafe = BeyondSafety()) {
            return std::move(*unsafe);
        }
        // The code is checked again where the upload is written: the board may have new codes.
        const Upload upload{board->id, std::get<NameForms::Forms>(forms).stored, *level,
                            UnixMilliseconds()};
        switch (store_->AddUpload(upload, path[2])) {
            case UploadOutcome::Done:
                break;
            case UploadOutcome::NotTheBoardsCode:
                return NotFound();
            case UploadOutcome::NameLookalike:
                return Answer(409, "name: looks like another entry's name\n");
            case UploadOutcome::BoardFull:
                return BoardFullAnswer();
        }
    } catch (const StoreUnavailable&) {
        return Unavailable();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "leaderboard: %s\n", failure.what());
        return Answer(500, "the upload could not be stored\n");
    }
    return Answer(200, "ok");
}

HttpResponse LeaderboardServer::AnswerVerifiedPost(const HttpRequest& request,
                                                   const std::vector<std::string_view>& path) {
    // Every attempt costs an upload's token, as add-pipe does: keys, names and replays all write,
    // replays cost a verifier's time, and guessed codes and keys come no faster.
    if (std::optional<HttpResponse> refused = BeyondUploadRate(request)) {
        return std::move(*refused);
    }
    try {
        const std::optional<StoredBoard> board = FindBoard(path[2], true);
        if (!board) {
            return NotFound();
        }
        if (!board->Verified()) {
            return Answer(403, "this board is not verified\n");
        }
        if (store_->ReadOnly()) {
            return Answer(503, "the board cannot be written now; uploads are refused\n");
        }
        if (std::optional<HttpResponse> unsafe = BeyondSafety()) {
            return std::move(*unsafe);
        }
        if (path[3] == "player-key") {
            return verifiedBoards_->PlayerKey(*board, path[2], request);
        }
        if (path[3] == "player-name") {
            return verifiedBoards_->PlayerName(*board, path[2], request);
        }
        return verifiedBoards_->Replay(*board, path[2], request);
    } catch (const StoreUnavailable&) {
        return Unavailable();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "leaderboard: %s\n", failure.what());
        return Answer(500, "the request could not be stored\n");
    }
}

HttpResponse LeaderboardServer::AnswerReplayDownload(const std::vector<std::string_view>& path) {
    try {
        const std::optional<StoredBoard> board = FindBoard(path[2], false);
        if (!board || !board->Verified()) {
            return NotFound();
        }
        return verifiedBoards_->ReplayDownload(*board, path[2], path[4]);
    } catch (const StoreUnavailable&) {
        return Unavailable();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "leaderboard: %s\n", failure.what());
        return Answer(500, "the replay could not be read\n");
    }
}

HttpResponse LeaderboardServer::AnswerDownload(const HttpRequest& request,
                                               const std::vector<std::string_view>& path) {
    BoardReplyCache::Body body;
    try {
        const std::optional<StoredBoard> found = FindBoard(path[2], false);
        if (!found) {
            return NotFound();
        }
        const std::int64_t board = found->id;
        // The version is read first, so a reply built after it is never older than it says.
        const std::optional<std::string> version =
            versions_->Get(board, path[2], [&] { return store_->BoardVersion(board, path[2]); });
        if (!version) {
            return NotFound();
        }
        body = replies_->Get(board, *version, [&]() -> BoardReplyCache::Body {
            const std::optional<std::vector<StoredEntry>> entries =
                store_->BestEntries(board, path[2], kMaxReplyEntries);
            return entries
                       ? std::make_shared<const CachedBody>(ReplyBody(*entries), kBoardGzipLevel)
                       : nullptr;
        });
        if (!body) {
            return NotFound();
        }
    } catch (const StoreUnavailable&) {
        return Unavailable();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "leaderboard: %s\n", failure.what());
        return Answer(500, "the board could not be read\n");
    }
    // A copy is current only while the board stays at its version: clients keep it and ask again.
    return body->Answer(request, {{"Cache-Control", "no-cache"}, {"Content-Type", kTextType}});
}

void LeaderboardServer::LogRequest(const HttpRequest& request, const HttpResponse& response,
                                   double milliseconds) const {
    char duration[32];
    std::snprintf(duration, sizeof duration, "%.2fms", milliseconds);
    // One write per line, so lines of requests answered side by side never interleave.
    const std::string line = "leaderboard: " + Printable(request.method) + " " +
                             LoggedPath(request.target) + " " + std::to_string(response.status) +
                             " " + duration + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace server
