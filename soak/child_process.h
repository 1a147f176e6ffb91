#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace soak {

// A program run as a child process, its standard output and error going to files of their own.
class ChildProcess {
  public:
    // What Wait returns while the child still runs.
    static constexpr int kStillRunning = -2;

    // Starts `argv` (the program first); its output goes to `outputStem` + ".out" and ".err".
    ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& outputStem);
    // Kills the child if it still runs.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The port of its "serving ... on http://ADDRESS:PORT" line on stderr; -1 when it ended or
    // did not say within `patience`.
    int WaitForPort(std::chrono::milliseconds patience = std::chrono::seconds(10));
    void Signal(int signal) const;
    // The exit code, 128 + the signal that ended it, or kStillRunning after `patience`.
    int Wait(std::chrono::milliseconds patience = std::chrono::seconds(10));

    std::string Stdout() const;
    std::string Stderr() const;

  private:
    std::string outFile;
    std::string errFile;
    int pid = -1;
    int exitStatus = kStillRunning;
};

}  // namespace soak
