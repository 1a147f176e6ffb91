#include "soak/leaderboard_process.h"

#include <signal.h>

#include <sstream>
#include <stdexcept>
#include <utility>

namespace soak {

LeaderboardProcess::LeaderboardProcess(std::string program, std::filesystem::path folder)
    : program(std::move(program)), folder(std::move(folder)) {
    // The parameter `folder` hides the member and has been moved from, hence `this->`.
    const std::string db = (this->folder / "board.sqlite3").string();
    ChildProcess create({this->program, "create-board", "--db", db}, this->folder / "create");
    if (create.Wait() != 0) {
        throw std::runtime_error(this->program + " create-board failed: " + create.Stderr());
    }
    std::istringstream lines(create.Stdout());
    for (std::string line; std::getline(lines, line);) {
        // "private_code=abc" splits into the key private_code and the value abc; a line without
        // '=' gives an empty value.
        const std::size_t equals = line.find('=');
        const std::string key = line.substr(0, equals);
        const std::string value = equals == std::string::npos ? "" : line.substr(equals + 1);
        (key == "private_code" ? privateCode : publicCode) = value;
    }
    if (privateCode.empty() || publicCode.empty()) {
        throw std::runtime_error(this->program + " create-board printed no codes");
    }
}

int LeaderboardProcess::Serve(const std::vector<std::string>& options) {
    if (service) {
        End(SIGKILL);
    }
    const std::string db = (folder / "board.sqlite3").string();
    std::vector<std::string> argv{
        program,          "serve",      "--db",          db,          "--port", "0", "--quiet",
        "--upload-burst", "1000000000", "--upload-rate", "1000000000"};
    // The soaks' clients download far more often than players do.
    for (const char* limit : {"--download-burst", "--download-rate", "--network-download-burst",
                              "--network-download-rate"}) {
        argv.insert(argv.end(), {limit, "1000000000"});
    }
    argv.insert(argv.end(), options.begin(), options.end());
    service = std::make_unique<ChildProcess>(argv, folder / ("serve" + std::to_string(++runs)));
    return service->WaitForPort();
}

// Returns -1 when nothing has been served yet.
int LeaderboardProcess::End(int signal) {
    if (!service) {
        return -1;
    }
    service->Signal(signal);
    return service->Wait();
}

std::string LeaderboardProcess::Problem() const {
    return service ? service->Stderr() : std::string();
}

}  // namespace soak
