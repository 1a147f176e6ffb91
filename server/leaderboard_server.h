#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "server/http_front.h"

namespace server {

class BoardReplyCache;
class BoardVersionReads;
class BoardStore;
class DownloadRateLimiter;
class RefusalLog;
class StaticFiles;
class UploadRateLimiter;
class VerifiedBoards;
class VerifierPool;
struct StoredBoard;

// The leaderboard web service. Routes:
//   GET /lb/{private code}/add-pipe/{name}/{level}  keeps the higher of the stored and new level
//   GET /lb/{public code}/pipe                      "name|level|unix time" lines, best first
//   GET /health                                     "ok", for connectivity probes
// and, for verified boards (VerifiedBoards; add-pipe answers them 403, and their routes answer a
// classic board 403, its replay downloads 404):
//   POST /lb/{private code}/player-key              a fresh player key
//   POST /lb/{private code}/player-name             attaches a name to a key's entry
//   POST /lb/{private code}/replay                  raises a key's entry by a verified replay
//   GET  /lb/{public code}/replay/{name}            the replay of the name's level
// and, with a web root (the game's page, so the page and its board share one origin):
//   GET /web-config.json                            the first board's codes for the page, as
//                                                   {"leaderboardPrivateCode": ...,
//                                                    "leaderboardPublicCode": ...,
//                                                    "leaderboardVerified": true|false}, or {}
//   GET /{path}                                     the root's files (StaticFiles)
// An upload is answered 200 only once the store has it (on disk, or acknowledged by Redis).
// Names are stored in NFC; one that shows as less than it holds is refused as a bad name, and
// one that looks like another entry's (NameForms' skeletons) answers 409 on both kinds of board.
// Unknown codes answer the same 404 for reads and writes; the codes are compared in constant
// time and never logged. While the store cannot be reached, uploads and downloads answer 503 with
// Retry-After. Several services may share one store: each reads the boards again when it meets
// an unknown code (at most ten times a second), and replaced codes are refused by all at once.
// The page's codes are no secret from its players (every copy of the game carries them), but
// they are never logged either.
// A board's download reply is kept until the board changes, through this service or any other
// writer of the store: every download asks the store for the board's version, never for stale
// rows. A reply goes out gzip-compressed to clients that accept it and carries an ETag: a client
// whose copy is current (If-None-Match) gets a 304. A client that sends no headers (the game)
// gets the plain lines. /web-config.json, too, checks the first board's codes with the store,
// so the page gets new codes at once after a rotation by any instance or command.
// Every GET under /lb/ but uploads, and /web-config.json, is a download: each takes a token of
// the client's and of its network's download bucket (DownloadRateLimiter), and answers 429 with
// Retry-After without one. The page's files take none.
// A board takes at most BoardStore::kMaxEntries names; a new name past that answers 422.
// Refused requests (4xx and 503) are not logged one by one but counted, one line an interval.
class LeaderboardServer {
  public:
    struct Options {
        // The SQLite file of the boards, unless `store` names a Redis server
        // ("redis://HOST[:PORT][/DB]").
        std::filesystem::path db;
        std::string store{};
        std::string bind = "127.0.0.1";
        int port = 0;  // 0: any free port
        // Uploads per client address: at most `uploadBurst` at once, refilled at `uploadRate`
        // per second.
        double uploadBurst = 20;
        double uploadRate = 10;
        // Downloads per client address and per network (IPv4 /24, IPv6 /48), as uploads.
        double downloadBurst = 60;
        double downloadRate = 5;
        double networkDownloadBurst = 600;
        double networkDownloadRate = 50;
        // One line per request answered on stderr, and one per `refusalInterval` that counts the
        // requests refused.
        bool log = true;
        std::chrono::milliseconds refusalInterval{10000};
        // Serve on a store that could lose acknowledged uploads in a crash (a Redis without
        // appendonly yes and appendfsync always), saying so once; without it Start refuses one.
        bool acceptUploadLoss = false;
        // Deadlines and connection limits of the HTTP front.
        HttpFront::Limits connections{};
        // The game's page to serve beside the board; empty for none.
        std::filesystem::path webRoot = {};
        // The program that plays verified boards' replays (VerifierPool::DefaultProgram when
        // empty), how many of it run (0: the processors this process may use, at most 8) and how
        // many replays may wait for one (none given: twice as many). The front gets more than
        // twice as many workers as may wait for a replay, so downloads are always answered.
        std::filesystem::path verifier = {};
        std::size_t verifiers = 0;
        std::optional<std::size_t> verifyQueue = std::nullopt;
        // The CPU time a replay may take, and its frames; 4 times the CPU time and a second is
        // its wall deadline.
        std::int64_t verifyCpuMs = 2000;
        std::int64_t verifyMaxFrames = 36000;
    };

    struct Board {
        std::string privateCode;
        std::string publicCode;
        std::int64_t number = 0;
        bool verified = false;
    };

    // Opens (creating) the database or makes ready to reach the Redis server. Throws
    // BoardFileError naming the file when it is no board file or a damaged one,
    // std::runtime_error naming the file when it cannot be opened, and std::invalid_argument
    // naming the option when a limit or the store's address is bad. A file that may only be
    // read is served so, said once on stderr: uploads then answer 503. A Redis server that
    // cannot be reached yet is said so once; the service answers 503 until it can. A web root
    // that is not a folder is refused with std::runtime_error naming it.
    explicit LeaderboardServer(Options options);
    // Stops serving and closes the database.
    ~LeaderboardServer();
    LeaderboardServer(const LeaderboardServer&) = delete;
    LeaderboardServer& operator=(const LeaderboardServer&) = delete;

    // Binds the address, serves on a thread of its own and returns the port; with a verified
    // board in the store, starts its verifiers first. Call once. Throws UnsafeStore naming the
    // store and its setting when a crash could lose an upload it acknowledges (unless
    // `acceptUploadLoss`), and std::runtime_error naming the address when it cannot be bound.
    // A store that cannot be reached yet is asked at the first upload, which answers 503 while
    // the store is unsafe.
    int Start();
    // Stops listening, lets idle connections go and waits for requests under way to be
    // answered. Safe to call more than once.
    void Stop();

    // The first board of the database, made first when there is none.
    Board EnsureBoard();
    // Makes a new board with fresh random codes; a verified one on the level table the verifier
    // plays, which it keeps. Throws VerifierFailure naming the verifier when it cannot say which
    // table that is.
    Board CreateBoard(bool verified = false);
    // Gives the board numbered `number` (the first board when none is given) fresh codes; the
    // old ones are refused from then on. Nothing when there is no such board.
    std::optional<Board> RotateBoard(std::optional<std::int64_t> number);
    // Removes the entry of `name` from the board numbered `number` (the first board when none is
    // given). Nothing when there is no such board; false when it has no such entry.
    std::optional<bool> DeleteEntry(std::optional<std::int64_t> number, const std::string& name);
    // Whether the store holds at least one board; nothing while it could not be read.
    std::optional<bool> HasBoards() const;
    // The file or the address of the store, for messages.
    std::string StoreName() const;

    // Answers one whole request as the HTTP front hands it over, on any thread; public so that
    // a fuzz target can drive the routes without sockets.
    HttpResponse Route(const HttpRequest& request);

  private:
    // The board whose code of the given kind equals `code`; every board is compared. Reads the
    // boards again when none matches, at most ten times a second.
    std::optional<StoredBoard> FindBoard(std::string_view code, bool privateCode);
    std::optional<StoredBoard> MatchBoard(std::string_view code, bool privateCode) const;
    void RefreshBoards(bool whenStale);
    std::optional<std::int64_t> BoardNumber(std::optional<std::int64_t> number);
    // Takes an upload's token from the client's bucket; the 429 to answer when it holds none.
    std::optional<HttpResponse> BeyondUploadRate(const HttpRequest& request);
    std::optional<HttpResponse> BeyondDownloadRate(const HttpRequest& request);
    // How a crash could lose an upload the store acknowledges, while the operator did not accept
    // that; nothing once the store was found safe, or unsafe and accepted (said once). Asks the
    // store until it answered. Throws StoreUnavailable.
    std::optional<std::string> UploadLoss();
    // The 503 for an upload while the store is unsafe (said once); nothing when it is safe.
    std::optional<HttpResponse> BeyondSafety();
    HttpResponse AnswerUpload(const HttpRequest& request,
                              const std::vector<std::string_view>& path);
    HttpResponse AnswerVerifiedPost(const HttpRequest& request,
                                    const std::vector<std::string_view>& path);
    HttpResponse AnswerReplayDownload(const std::vector<std::string_view>& path);
    HttpResponse AnswerDownload(const HttpRequest& request,
                                const std::vector<std::string_view>& path);
    HttpResponse AnswerWebConfig();
    // The first board as the store has it now: its codes checked with the store, the boards read
    // again when they were replaced.
    std::optional<StoredBoard> CurrentFirstBoard();
    void LogRequest(const HttpRequest& request, const HttpResponse& response,
                    double milliseconds) const;

    Options options_;
    std::unique_ptr<BoardStore> store_;
    std::unique_ptr<BoardVersionReads> versions_;
    std::unique_ptr<BoardReplyCache> replies_;
    std::unique_ptr<UploadRateLimiter> rateLimiter_;
    std::unique_ptr<DownloadRateLimiter> downloadLimiter_;
    std::unique_ptr<RefusalLog> refusals_;
    std::unique_ptr<StaticFiles> staticFiles_;
    // Declared before the front, so they outlive the workers that use them.
    std::unique_ptr<VerifierPool> verifierPool_;
    std::unique_ptr<VerifiedBoards> verifiedBoards_;
    std::unique_ptr<HttpFront> http_;

    mutable std::shared_mutex boardsMutex_;
    std::vector<StoredBoard> boards_;
    // False until the boards were read once.
    bool boardsKnown_ = false;
    std::chrono::steady_clock::time_point boardsRead_;
    // Set once the store was found safe for uploads, or unsafe and accepted.
    std::atomic<bool> uploadsSafe_ = false;
    // Set once a refusal of uploads on an unsafe store was said.
    std::atomic<bool> unsafeSaid_ = false;
};

}  // namespace server
