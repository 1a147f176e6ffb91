#pragma once

// Runs the real brimtol-leaderboard program as a child process with its standard output and
// error captured in files, for the tests that kill it, signal it or read its logs.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace server::test {

class ServiceProcess {
  public:
    // Exit status of a child that did not end in time.
    static constexpr int kStillRunning = -2;

    // Starts the program with `args`; its output goes to files named after `outputStem`.
    ServiceProcess(const std::vector<std::string>& args, const std::filesystem::path& outputStem)
        : outFile(outputStem.string() + ".out"), errFile(outputStem.string() + ".err") {
        std::vector<std::string> argv = {BRIMTOL_LEADERBOARD_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> pointers;
        for (std::string& arg : argv) {
            pointers.push_back(arg.data());
        }
        pointers.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        if (posix_spawn(&pid, pointers[0], &actions, nullptr, pointers.data(), environ) != 0) {
            pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ~ServiceProcess() {
        if (pid > 0 && exitStatus == kStillRunning) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    // The port from the program's "serving ... on http://ADDRESS:PORT" line; -1 when it ended
    // or did not say within ten seconds.
    int WaitForPort() {
        const std::regex serving(R"(serving .* on http://[^ ]+:(\d+))");
        for (int tries = 0; tries < 1000; ++tries) {
            std::smatch match;
            const std::string err = Stderr();
            if (std::regex_search(err, match, serving)) {
                return std::stoi(match[1]);
            }
            if (Wait(std::chrono::milliseconds(10)) != kStillRunning) {
                return -1;
            }
        }
        return -1;
    }

    void Signal(int signal) const { kill(pid, signal); }

    // The exit code, 128 + the signal that ended it, or kStillRunning after `patience`.
    int Wait(std::chrono::milliseconds patience = std::chrono::seconds(10)) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (exitStatus == kStillRunning) {
            int status = 0;
            if (pid <= 0) {
                exitStatus = -1;
            } else if (waitpid(pid, &status, WNOHANG) == pid) {
                exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            } else if (std::chrono::steady_clock::now() >= deadline) {
                break;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        return exitStatus;
    }

    std::string Stdout() const { return ReadFile(outFile); }
    std::string Stderr() const { return ReadFile(errFile); }

  private:
    static std::string ReadFile(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::string outFile;
    std::string errFile;
    pid_t pid = -1;
    int exitStatus = kStillRunning;
};

}  // namespace server::test
