#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "soak/child_process.h"

namespace soak {

// The leaderboard program as a soak runs it: a board made with its create-board command (the
// codes are kept here and never printed), then served on a free port of 127.0.0.1 with no upload
// limit to speak of, restarted as often as the soak needs.
class LeaderboardProcess {
  public:
    // Makes the board in `folder`/board.sqlite3. Throws std::runtime_error when it cannot.
    LeaderboardProcess(std::string program, std::filesystem::path folder);

    const std::string& PrivateCode() const { return privateCode; }
    const std::string& PublicCode() const { return publicCode; }

    // Starts serving (a running service is killed first), with `options` added to its command
    // line, and returns its port, or -1 when it did not come up; then `Problem` says why.
    int Serve(const std::vector<std::string>& options = {});
    // Ends the service with `signal` and returns its exit status (128 + the signal when killed).
    int End(int signal);
    // The service's stderr, for a failure's message; it never holds a code.
    std::string Problem() const;

  private:
    std::string program;
    std::filesystem::path folder;
    std::string privateCode;
    std::string publicCode;
    int runs = 0;
    std::unique_ptr<ChildProcess> service;
};

}  // namespace soak
