// brimtol-leaderboard: the self-hostable leaderboard service, and its operator's commands.
//   serve STORE [--bind ADDRESS] [--port N] [--upload-burst N] [--upload-rate R]
//         [--download-burst N] [--download-rate R] [--network-download-burst N]
//         [--network-download-rate R] [--connections-per-address N] [--web-root DIR] [--quiet]
//         [--connections-per-network N] [--max-connections N]
//         [--verifier PROGRAM] [--verifiers N] [--verify-queue N] [--verify-cpu-ms MS]
//         [--accept-upload-loss]
//   create-board STORE [--verified [--verifier PROGRAM]]
//   rotate-board STORE [--board N]
//   delete-entry STORE [--board N] --name NAME
// STORE is --db FILE (SQLite) or --store redis://HOST[:PORT][/DB].
#include <pthread.h>
#include <signal.h>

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
#include "server/redis_address.h"
#include "server/unsafe_store.h"
#include "server/verifier_failure.h"

namespace {

// Turns one command line into one action on a leaderboard store, and the outcome into an exit
// status. main passes the arguments to ParseCommand, which checks them and fills a Command before
// any LeaderboardServer is built; Run then picks the function for it, and that function builds its
// own service from the options. Serve alone starts the service and waits for a signal; the other
// commands call one operation on it and return. Failures travel up as exceptions to main, whose
// handlers choose between status 2 and 1. Board codes and requested help go to stdout, messages to
// stderr.
constexpr const char* kUsage =
    "usage:\n"
    "  brimtol-leaderboard serve STORE [--bind ADDRESS] [--port N]\n"
    "                            [--upload-burst N] [--upload-rate R]\n"
    "                            [--download-burst N] [--download-rate R]\n"
    "                            [--network-download-burst N] [--network-download-rate R]\n"
    "                            [--connections-per-address N] [--connections-per-network N]\n"
    "                            [--max-connections N] [--web-root DIR] [--quiet]\n"
    "                            [--verifier PROGRAM] [--verifiers N] [--verify-queue N]\n"
    "                            [--verify-cpu-ms MS] [--accept-upload-loss]\n"
    "      Serves the boards of STORE (default address 127.0.0.1, port 0 = any free port).\n"
    "      With --web-root, also the game's page in DIR (make web builds it in build-web),\n"
    "      which plays on the first board of STORE.\n"
    "      Uploads per client address: a burst of N (default 20), then R a second (default 10).\n"
    "      Downloads (every GET under /lb/ but uploads, and /web-config.json) per client\n"
    "      address: a burst of N (default 60), then R a second (default 5); per network\n"
    "      (IPv4 /24, IPv6 /48): a burst of N (default 600), then R a second (default 50).\n"
    "      A Redis that could lose acknowledged uploads in a crash (without appendonly yes and\n"
    "      appendfsync always) is refused, unless --accept-upload-loss takes that risk.\n"
    "      Connections open at once per client address: N (default 64); per network (IPv4\n"
    "      /24, IPv6 /48): --connections-per-network N (default 1024); in all:\n"
    "      --max-connections N (default: what the open-file limit, raised to its hard\n"
    "      maximum, leaves room for, which also bounds N).\n"
    "      Verified boards' replays are played by --verifiers processes of --verifier\n"
    "      (default: brimtol-verifier beside this program, run on as many processors as it\n"
    "      may use, at most 8), with --verify-queue more waiting (default: twice as many),\n"
    "      each for --verify-cpu-ms of CPU time at most (default 2000).\n"
    "      SIGTERM or SIGINT stops it.\n"
    "  brimtol-leaderboard create-board STORE [--verified [--verifier PROGRAM]]\n"
    "      Adds a board, says its number and prints its private (upload) and public\n"
    "      (download) codes. A --verified board takes levels only from replays that the\n"
    "      verifier plays to the end, on the level table it plays now.\n"
    "  brimtol-leaderboard rotate-board STORE [--board N]\n"
    "      Gives board N (default: the first) new codes and prints them; the old ones are\n"
    "      refused from then on, also by services running on the same store.\n"
    "  brimtol-leaderboard delete-entry STORE [--board N] --name NAME\n"
    "      Removes NAME's entry from board N (default: the first).\n"
    "STORE is --db FILE, a SQLite file for one machine, or --store redis://HOST[:PORT][/DB],\n"
    "a Redis server that any number of services may share.\n";

// A mistake on the command line: the message names the option and the value.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A board or an entry a command names that the store does not hold.
class NotThere : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One parsed command line. ParseCommand fills it by position in an aggregate initializer, so a
// field moved or inserted here has to be moved there too.
struct Command {
    std::string name;
    // Starts with the service's own defaults; only options that were typed overwrite them.
    server::LeaderboardServer::Options options;
    // Empty when --board was not given; it is passed on empty, and messages then speak of the
    // first board.
    std::optional<std::int64_t> board;
    // Set for delete-entry and no other command; ParseCommand refuses that command without it,
    // which is what lets DeleteEntry dereference it unchecked.
    std::optional<std::string> entryName;
    bool verified = false;
};

// Exact, case-sensitive match. ParseCommand asks this before it reads any option, so every later
// comparison of the name is among these four.
bool IsCommand(std::string_view name) {
    return name == "serve" || name == "create-board" || name == "rotate-board" ||
           name == "delete-entry";
}

// Number sets the accepted range as well as the type: "-1" is refused for std::size_t but read for
// std::int64_t, and a value too large for the type is refused, not wrapped.
template <class Number>
Number ParseNumber(std::string_view option, std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Success alone is not enough, since from_chars stops at the first character it can't use:
    // "80x" yields 80 with `end` at the x, and comparing `end` with the end of the text turns it
    // down. Empty text, a leading space or a leading plus sign fails through `error`.
    if (error != std::errc() || end != text.data() + text.size()) {
        throw UsageError(std::string(option) + ": not a number: \"" + std::string(text) + "\"");
    }
    return value;
}

// For limits where zero makes no sense. A negative number never gets as far as the zero test,
// because the unsigned parse has already refused it.
std::size_t AtLeastOne(std::string_view option, std::string_view text) {
    const auto value = ParseNumber<std::size_t>(option, text);
    if (value == 0) {
        throw UsageError(std::string(option) + ": at least 1");
    }
    return value;
}

// Reads the options after the command; every option but the switches (--quiet,
// --accept-upload-loss, --verified) takes a value.
Command ParseCommand(const std::vector<std::string_view>& args) {
    if (args.empty()) {
        throw UsageError("no command given");
    }
    Command command{std::string(args[0]), {}, std::nullopt, std::nullopt, false};
    if (!IsCommand(command.name)) {
        throw UsageError("unknown command \"" + command.name + "\"");
    }
    // --board means something to these two commands only; with the others it ends in the
    // unknown-option error.
    const bool picksBoard = command.name == "rotate-board" || command.name == "delete-entry";
    auto& options = command.options;
    // Starts after the command's name. An option given twice keeps its last value, as each one
    // simply assigns its field.
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string_view option = args[i];
        // The switches are matched before a value is fetched and leave by `continue`; further
        // down, a trailing --quiet would be reported as lacking its value.
        if (option == "--quiet" && command.name == "serve") {
            options.log = false;
            continue;
        }
        if (option == "--accept-upload-loss" && command.name == "serve") {
            options.acceptUploadLoss = true;
            continue;
        }
        if (option == "--verified" && command.name == "create-board") {
            command.verified = true;
            continue;
        }
        if (i + 1 >= args.size()) {
            throw UsageError(std::string(option) + ": a value is missing");
        }
        // Takes the next argument whatever it looks like and steps over it: `--name --quiet` names
        // the entry "--quiet" and leaves logging on.
        const std::string_view value = args[++i];
        if (option == "--db") {
            options.db = std::string(value);
        } else if (option == "--store") {
            options.store = std::string(value);
            // The parsed address is dropped and the text kept; parsing here serves to catch a
            // malformed address early, as a usage error that names the option.
            try {
                server::RedisAddress::Parse(value);
            } catch (const std::invalid_argument& error) {
                throw UsageError(std::string("--store: ") + error.what());
            }
        } else if (option == "--board" && picksBoard) {
            command.board = ParseNumber<std::int64_t>(option, value);
        } else if (option == "--name" && command.name == "delete-entry") {
            command.entryName = std::string(value);
        } else if (option == "--bind" && command.name == "serve") {
            options.bind = std::string(value);
        } else if (option == "--port" && command.name == "serve") {
            options.port = ParseNumber<int>(option, value);
        } else if (option == "--upload-burst" && command.name == "serve") {
            options.uploadBurst = ParseNumber<double>(option, value);
        } else if (option == "--upload-rate" && command.name == "serve") {
            options.uploadRate = ParseNumber<double>(option, value);
        } else if (option == "--download-burst" && command.name == "serve") {
            options.downloadBurst = ParseNumber<double>(option, value);
        } else if (option == "--download-rate" && command.name == "serve") {
            options.downloadRate = ParseNumber<double>(option, value);
        } else if (option == "--network-download-burst" && command.name == "serve") {
            options.networkDownloadBurst = ParseNumber<double>(option, value);
        } else if (option == "--network-download-rate" && command.name == "serve") {
            options.networkDownloadRate = ParseNumber<double>(option, value);
        } else if (option == "--connections-per-address" && command.name == "serve") {
            options.connections.maxConnectionsPerAddress = ParseNumber<std::size_t>(option, value);
        } else if (option == "--connections-per-network" && command.name == "serve") {
            options.connections.maxConnectionsPerNetwork = AtLeastOne(option, value);
        } else if (option == "--max-connections" && command.name == "serve") {
            options.connections.maxConnections = AtLeastOne(option, value);
        } else if (option == "--web-root" && command.name == "serve") {
            options.webRoot = std::string(value);
        } else if (option == "--verifier" &&
                   (command.name == "serve" || command.name == "create-board")) {
            options.verifier = std::string(value);
        } else if (option == "--verifiers" && command.name == "serve") {
            options.verifiers = ParseNumber<std::size_t>(option, value);
            if (options.verifiers == 0) {
                throw UsageError("--verifiers: at least 1");
            }
        } else if (option == "--verify-queue" && command.name == "serve") {
            options.verifyQueue = ParseNumber<std::size_t>(option, value);
        } else if (option == "--verify-cpu-ms" && command.name == "serve") {
            options.verifyCpuMs = ParseNumber<std::int64_t>(option, value);
        } else {
            // Also reached by an option that belongs to another command: `create-board --port 80`
            // is told that --port is unknown for create-board.
            throw UsageError("unknown option \"" + std::string(option) + "\" for " + command.name);
        }
    }
    // Equal means both are empty or both are set, and either is refused, so past this point
    // exactly one store is named. A --db with an empty value counts as not given.
    if (options.db.empty() == options.store.empty()) {
        throw UsageError("--db FILE or --store redis://HOST[:PORT][/DB] is required, not both");
    }
    if (command.name == "delete-entry" && !command.entryName) {
        throw UsageError("delete-entry: --name NAME is required");
    }
    // Checked after the loop so that the order of the two options doesn't matter. Without
    // --verified the program named would go unused, so the command is refused instead of adding a
    // plain board.
    if (command.name == "create-board" && !options.verifier.empty() && !command.verified) {
        throw UsageError("create-board: --verifier goes with --verified");
    }
    // With an error_code, is_directory answers false for a path it can't examine instead of
    // throwing, so that case gets the same usage message as a plain file.
    std::error_code error;
    if (!options.webRoot.empty() && !std::filesystem::is_directory(options.webRoot, error)) {
        throw UsageError("--web-root: not a folder: \"" + options.webRoot.string() +
                         "\" (make web builds the game's page in build-web)");
    }
    return command;
}

// The option that names the store, as the operator would type it again.
std::string StoreOption(const server::LeaderboardServer::Options& options) {
    // Relies on ParseCommand having let through exactly one of the two.
    return options.store.empty() ? "--db " + options.db.string() : "--store " + options.store;
}

// Runs the service until SIGTERM or SIGINT, then stops it and returns 0. A failure to open the
// store or to start leaves as an exception.
int Serve(const server::LeaderboardServer::Options& options) {
    // Blocked before any thread starts, so every thread inherits the mask and only the wait
    // below ever sees these signals.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    server::LeaderboardServer service(options);
    // Not when the boards could not be read: the store has said why.
    if (service.HasBoards() == false) {
        // A notice only: the service starts all the same, with no board to serve yet.
        std::cerr << "leaderboard: " << service.StoreName()
                  << " has no board yet; add one with: brimtol-leaderboard create-board "
                  << StoreOption(options) << "\n";
    }
    // The port comes from Start, not from the options, because --port 0 asks for any free one and
    // the line below has to show the real number.
    const int port = service.Start();
    std::cerr << "leaderboard: serving " << service.StoreName() << " on http://" << options.bind
              << ":" << port << std::endl;
    int received = 0;
    // A signal that arrived during startup was held pending by the mask, so this returns at once
    // and the stop isn't lost. Control then goes on in ordinary code, not in a signal handler, so
    // what follows may lock, allocate and print.
    sigwait(&stopSignals, &received);
    std::cerr << "leaderboard: " << (received == SIGTERM ? "SIGTERM" : "SIGINT")
              << ", shutting down" << std::endl;
    service.Stop();
    return 0;
}

// The codes go to stdout as key=value lines while the remarks go to stderr, so a script can
// capture the codes alone.
void PrintCodes(const server::LeaderboardServer::Board& board) {
    std::cout << "private_code=" << board.privateCode << "\n"
              << "public_code=" << board.publicCode << std::endl;
}

// Names the board as the operator chose it: 3 gives "board 3", no --board gives "the first board".
std::string BoardName(const std::optional<std::int64_t>& board) {
    return board ? "board " + std::to_string(*board) : std::string("the first board");
}

// Uses the service without starting it. The codes are printed once the board has been added, so a
// failure leaves stdout empty.
int CreateBoard(const Command& command) {
    server::LeaderboardServer service(command.options);
    const server::LeaderboardServer::Board board = service.CreateBoard(command.verified);
    PrintCodes(board);
    std::cerr << "leaderboard: added " << (board.verified ? "verified board " : "board ")
              << board.number << " to " << service.StoreName()
              << "; the private code uploads, the public code downloads; keep both secret\n";
    return 0;
}

// An empty result means that the store has no such board; it becomes NotThere before anything
// reaches stdout.
int RotateBoard(const Command& command) {
    server::LeaderboardServer service(command.options);
    const std::optional<server::LeaderboardServer::Board> board =
        service.RotateBoard(command.board);
    if (!board) {
        throw NotThere(BoardName(command.board) + ": no such board in " + service.StoreName());
    }
    PrintCodes(*board);
    // Takes the number from the returned board, since the command holds none when --board was left
    // out.
    std::cerr << "leaderboard: board " << board->number << " of " << service.StoreName()
              << " has new codes; the old ones are refused from now on, so ship these with the "
                 "next client\n";
    return 0;
}

// The result has three states: empty when the board is missing, false when the board has no such
// entry, true when the entry was removed. The first two become NotThere with different messages.
int DeleteEntry(const Command& command) {
    server::LeaderboardServer service(command.options);
    const std::optional<bool> deleted = service.DeleteEntry(command.board, *command.entryName);
    // The optional itself has to be tested first; its value is read only once the board is known
    // to exist.
    if (!deleted) {
        throw NotThere(BoardName(command.board) + ": no such board in " + service.StoreName());
    }
    if (!*deleted) {
        throw NotThere("no entry named \"" + *command.entryName + "\" on " +
                       BoardName(command.board) + " of " + service.StoreName());
    }
    std::cerr << "leaderboard: removed \"" << *command.entryName << "\" from "
              << BoardName(command.board) << " of " << service.StoreName() << "\n";
    return 0;
}

// Takes the command by value, so logging can be switched off in this copy for all commands but
// serve.
int Run(Command command) {
    if (command.name == "serve") {
        return Serve(command.options);
    }
    // The operator's commands answer no requests.
    command.options.log = false;
    if (command.name == "create-board") {
        return CreateBoard(command);
    }
    // The last case is not tested by name: IsCommand admits four names and three are handled by
    // now. A name added there needs its own branch above, or it would run DeleteEntry.
    return command.name == "rotate-board" ? RotateBoard(command) : DeleteEntry(command);
}

}  // namespace

int main(int argc, char** argv) {
    // These views point into argv, which lasts as long as the process; what ParseCommand keeps, it
    // copies.
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    // Help is recognized as the first argument only, and being asked for it goes to stdout with
    // status 0, unlike the same text after a usage error.
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")) {
        std::cout << kUsage;
        return 0;
    }
    try {
        // Parsing happens inside the try as well, so its errors meet the same handlers. By the
        // time a handler prints, unwinding has already destroyed the command's service.
        return Run(ParseCommand(args));
    } catch (const UsageError& error) {
        // The one handler that repeats the whole usage text; for the others the command line was
        // well formed, and the message alone tells more.
        std::cerr << "brimtol-leaderboard: " << error.what() << "\n" << kUsage;
        return 2;
    } catch (const server::BoardFileError& error) {
        std::cerr << "brimtol-leaderboard: " << error.what() << "\n";
        return 2;
    } catch (const server::UnsafeStore& error) {
        std::cerr << "brimtol-leaderboard: " << error.what() << "\n";
        return 2;
    } catch (const NotThere& error) {
        std::cerr << "brimtol-leaderboard: " << error.what() << "\n";
        return 2;
    } catch (const server::VerifierFailure& error) {
        std::cerr << "brimtol-leaderboard: " << error.what()
                  << "; a verified board needs the verifier (--verifier PROGRAM)\n";
        return 2;
    } catch (const std::invalid_argument& error) {
        // An option's value out of its range: bad input like any other.
        std::cerr << "brimtol-leaderboard: " << error.what() << "\n";
        return 2;
    } catch (const std::exception& error) {
        // Has to stay last, as it would also catch the more specific types above. Status 1 thus
        // marks a failure that none of them claimed, while 2 marks input or a setup that the
        // operator can change.
        std::cerr << "brimtol-leaderboard: " << error.what() << "\n";
        return 1;
    }
}
