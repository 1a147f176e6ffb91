/*
 * Starts a program with posix_spawn, its output redirected to two files, and follows it by
 * polling. Wait collects the exit status once and keeps it in exitStatus, which the other methods
 * consult before they touch the pid. WaitForPort rereads the error file until the serving line
 * appears.
 */
#include "soak/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <thread>

extern char** environ;

namespace soak {

namespace {

std::string ReadFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::filesystem::path& outputStem)
    : outFile(outputStem.string() + ".out"), errFile(outputStem.string() + ".err") {
    // posix_spawn takes pointers to mutable characters, so the arguments are copied; `args` must
    // not change once the pointers are taken.
    std::vector<std::string> args = argv;
    std::vector<char*> pointers;
    for (std::string& arg : args) {
        pointers.push_back(arg.data());
    }
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t child = -1;
    // The program is given as a path, as posix_spawn does not search PATH. On failure pid stays -1
    // and Wait reports -1.
    if (posix_spawn(&child, pointers[0], &actions, nullptr, pointers.data(), environ) == 0) {
        pid = child;
    }
    posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() {
    if (pid > 0 && exitStatus == kStillRunning) {
        kill(pid, SIGKILL);
        // Collects the killed child, which would otherwise remain a zombie.
        waitpid(pid, nullptr, 0);
    }
}

int ChildProcess::WaitForPort(std::chrono::milliseconds patience) {
    const std::regex serving(R"(serving .* on http://[^ ]+:(\d+))");
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
        std::smatch match;
        const std::string err = Stderr();
        if (std::regex_search(err, match, serving)) {
            return std::stoi(match[1]);
        }
        // Also serves as the pause between two looks at the file.
        if (Wait(std::chrono::milliseconds(2)) != kStillRunning) {
            return -1;
        }
    }
    return -1;
}

void ChildProcess::Signal(int signal) const {
    // Once the child has been collected, its pid may belong to another process.
    if (pid > 0 && exitStatus == kStillRunning) {
        kill(pid, signal);
    }
}

int ChildProcess::Wait(std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (exitStatus == kStillRunning) {
        int status = 0;
        if (pid <= 0) {
            exitStatus = -1;
        } else if (waitpid(pid, &status, WNOHANG) == pid) {
            // A child ended by SIGKILL, signal 9, gives 137.
            exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        } else if (std::chrono::steady_clock::now() >= deadline) {
            break;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return exitStatus;
}

std::string ChildProcess::Stdout() const {
    return ReadFile(outFile);
}

std::string ChildProcess::Stderr() const {
    return ReadFile(errFile);
}

}  // namespace soak
