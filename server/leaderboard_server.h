#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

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
    // Stops listening and waits for requests under way to finish. Safe to call more than once.
    void Stop();

    // The first board of the database, made first when there is none.
    Board EnsureBoard();
    // Makes a new board with fresh random codes.
    Board CreateBoard();
    // True when the database holds at least one board.
    bool HasBoards() const;

  private:
    // The board whose code of the given kind equals `code`; every board is compared.
    std::optional<std::int64_t> FindBoard(std::string_view code, bool privateCode) const;
    void Route(const httplib::Request& request, httplib::Response& response);
    void AnswerUpload(const httplib::Request& request, const std::vector<std::string_view>& path,
                      httplib::Response& response);
    void AnswerDownload(const std::vector<std::string_view>& path, httplib::Response& response);
    void LogRequest(const httplib::Request& request, const httplib::Response& response) const;

    Options options;
    std::unique_ptr<LeaderboardStore> store;
    std::unique_ptr<UploadRateLimiter> rateLimiter;
    std::unique_ptr<httplib::Server> http;
    std::thread listener;
    int boundPort = 0;
    std::atomic<bool> listenerDone = false;

    mutable std::shared_mutex boardsMutex;
    std::vector<StoredBoard> boards;
};

}  // namespace server
