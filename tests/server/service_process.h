#pragma once

// Runs the real brimtol-leaderboard program as a child process with its standard output and
// error captured in files, for the tests that kill it, signal it or read its logs.

#include <filesystem>
#include <string>
#include <vector>

#include "soak/child_process.h"

namespace server::test {

class ServiceProcess : public soak::ChildProcess {
  public:
    // Starts the program with `args`; its output goes to files named after `outputStem`.
    ServiceProcess(const std::vector<std::string>& args, const std::filesystem::path& outputStem)
        : ChildProcess(WithProgram(args), outputStem) {}

  private:
    static std::vector<std::string> WithProgram(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {BRIMTOL_LEADERBOARD_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        return argv;
    }
};

}  // namespace server::test
