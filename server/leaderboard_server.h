#pragma once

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

class LeaderboardStore;
class UploadRateLimiter;
struct StoredBoard;

// The leaderboard web service. Routes:
//   GET /lb/{private code}/add-pipe/{name}/{level}  keeps the higher of the stored and new level
//   GET /lb/{public code}/pipe                      "name|level|unix time" lines, best first
//   GET /health                                     "ok", for connectivity probes
// An upload is answered 200 only once it is on disk. Unknown codes answer the same 404 for reads
// and writes; the codes are compared in constant time and never logged.
class LeaderboardServer {
  public:
    struct Options {
        std::filesystem::path db;
        std::string bind = "127.0.0.1";
        int port = 0;  // 0: any free port
        // Uploads per client address: at most `uploadBurst` at once, refilled at `uploadRate`
        // per second.
        double uploadBurst = 20;
        double uploadRate = 10;
        // One line per request on stderr.
        bool log = true;
        // Deadlines and connection limits of the HTTP front.
        HttpFront::Limits connections{};
    };

    struct Board {
        std::string privateCode;
        std::string publicCode;
    };

    // Opens (creating) the database. Throws BoardFileError naming the file when it is no board
    // file or a damaged one, std::runtime_error naming the file when it cannot be opened, and
    // std::invalid_argument naming the option when a limit is out of range. A file that may only
    // be read is served so, said once on stderr: uploads then answer 503.
    explicit LeaderboardServer(Options options);
    // Stops serving and closes the database.
    ~LeaderboardServer();
    LeaderboardServer(const LeaderboardServer&) = delete;
    LeaderboardServer& operator=(const LeaderboardServer&) = delete;

    // Binds the address, serves on a thread of its own and returns the port. Call once. Throws
    // std::runtime_error naming the address when it cannot be bound.
    int Start();
    // Stops listening, lets idle connections go and waits for requests under way to be
    // answered. Safe to call more than once.
    void Stop();

    // The first board of the database, made first when there is none.
    Board EnsureBoard();
    // Makes a new board with fresh random codes.
    Board CreateBoard();
    // True when the database holds at least one board.
    bool HasBoards() const;

    // Answers one whole request as the HTTP front hands it over, on any thread; public so that
    // a fuzz target can drive the routes without sockets.
    HttpResponse Route(const HttpRequest& request);

  private:
    // The board whose code of the given kind equals `code`; every board is compared.
    std::optional<std::int64_t> FindBoard(std::string_view code, bool privateCode) const;
    HttpResponse AnswerUpload(const HttpRequest& request,
                              const std::vector<std::string_view>& path);
    HttpResponse AnswerDownload(const std::vector<std::string_view>& path);
    void LogRequest(const HttpRequest& request, const HttpResponse& response,
                    double milliseconds) const;

    Options options;
    std::unique_ptr<LeaderboardStore> store;
    std::unique_ptr<UploadRateLimiter> rateLimiter;
    std::unique_ptr<HttpFront> http;

    mutable std::shared_mutex boardsMutex;
    std::vector<StoredBoard> boards;
};

}  // namespace server
