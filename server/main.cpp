// brimtol-leaderboard: the self-hostable leaderboard service.
//   serve --db FILE [--bind ADDRESS] [--port N] [--upload-burst N] [--upload-rate R]
//         [--connections-per-address N] [--web-root DIR] [--quiet]
//   create-board --db FILE
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "server/board_file_error.h"
#include "server/leaderboard_server.h"

namespace {

constexpr const char* kUsage =
    "usage:\n"
    "  brimtol-leaderboard serve --db FILE [--bind ADDRESS] [--port N]\n"
    "                            [--upload-burst N] [--upload-rate R]\n"
    "                            [--connections-per-address N] [--web-root DIR] [--quiet]\n"
    "      Serves the boards of FILE (default address 127.0.0.1, port 0 = any free port).\n"
    "      With --web-root, also the game's page in DIR (make web builds it in build-web),\n"
    "      which plays on the first board of FILE.\n"
    "      Uploads per client address: a burst of N (default 20), then R a second (default 10).\n"
    "      Connections open at once per client address: N (default 64).\n"
    "      SIGTERM or SIGINT stops it.\n"
    "  brimtol-leaderboard create-board --db FILE\n"
    "      Adds a board to FILE and prints its private (upload) and public (download) codes.\n";

// A mistake on the command line: the message names the option and the value.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct Command {
    std::string name;
    server::LeaderboardServer::Options options;
};

template <class Number>
Number ParseNumber(std::string_view option, std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        throw UsageError(std::string(option) + ": not a number: \"" + std::string(text) + "\"");
    }
    return value;
}

// Reads the options after the command; every option but --quiet takes a value.
Command ParseCommand(const std::vector<std::string_view>& args) {
    if (args.empty()) {
        throw UsageError("no command given");
    }
    Command command{std::string(args[0]), {}};
    if (command.name != "serve" && command.name != "create-board") {
        throw UsageError("unknown command \"" + command.name + "\"");
    }
    auto& options = command.options;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string_view option = args[i];
        if (option == "--quiet" && command.name == "serve") {
            options.log = false;
            continue;
        }
        if (i + 1 >= args.size()) {
            throw UsageError(std::string(option) + ": a value is missing");
        }
        const std::string_view value = args[++i];
        if (option == "--db") {
            options.db = std::string(value);
        } else if (option == "--bind" && command.name == "serve") {
            options.bind = std::string(value);
        } else if (option == "--port" && command.name == "serve") {
            options.port = ParseNumber<int>(option, value);
        } else if (option == "--upload-burst" && command.name == "serve") {
            options.uploadBurst = ParseNumber<double>(option, value);
        } else if (option == "--upload-rate" && command.name == "serve") {
            options.uploadRate = ParseNumber<double>(option, value);
        } else if (option == "--connections-per-address" && command.name == "serve") {
            options.connections.maxConnectionsPerAddress = ParseNumber<std::size_t>(option, value);
        } else if (option == "--web-root" && command.name == "serve") {
            options.webRoot = std::string(value);
        } else {
            throw UsageError("unknown option \"" + std::string(option) + "\" for " + command.name);
        }
    }
    if (options.db.empty()) {
        throw UsageError("--db FILE is required");
    }
    std::error_code error;
    if (!options.webRoot.empty() && !std::filesystem::is_directory(options.webRoot, error)) {
        throw UsageError("--web-root: not a folder: \"" + options.webRoot.string() +
                         "\" (make web builds the game's page in build-web)");
    }
    return command;
}

// Every open connection holds a descriptor; a service may use as many as the system lets it.
void RaiseFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

int Serve(const server::LeaderboardServer::Options& options) {
    RaiseFileLimit();
    // Blocked before any thread starts, so every thread inherits the mask and only the wait
    // below ever sees these signals.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    server::LeaderboardServer service(options);
    if (!service.HasBoards()) {
        std::cerr << "leaderboard: " << options.db.string()
                  << " has no board yet; add one with: brimtol-leaderboard create-board --db "
                  << options.db.string() << "\n";
    }
    const int port = service.Start();
    std::cerr << "leaderboard: serving " << options.db.string() << " on http://" << options.bind
              << ":" << port << std::endl;
    int received = 0;
    sigwait(&stopSignals, &received);
    std::cerr << "leaderboard: " << (received == SIGTERM ? "SIGTERM" : "SIGINT")
              << ", shutting down" << std::endl;
    service.Stop();
    return 0;
}

int CreateBoard(server::LeaderboardServer::Options options) {
    options.log = false;
    server::LeaderboardServer service(options);
    const server::LeaderboardServer::Board board = service.CreateBoard();
    std::cout << "private_code=" << board.privateCode << "\n"
              << "public_code=" << board.publicCode << std::endl;
    std::cerr << "leaderboard: added a board to " << options.db.string()
              << "; the private code uploads, the public code downloads; keep both secret\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")) {
        std::cout << kUsage;
        return 0;
    }
    try {
        const Command command = ParseCommand(args);
        return command.name == "serve" ? Serve(command.options) : CreateBoard(command.options);
    } catch (const UsageError& error) {
        std::cerr << "brimtol-leaderboard: " << error.what() << "\n" << kUsage;
        return 2;
    } catch (const server::BoardFileError& error) {
        std::cerr << "brimtol-leaderboard: " << error.what() << "\n";
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "brimtol-leaderboard: " << error.what() << "\n";
        return 1;
    }
}
