#include "engine/platform/url_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/core/log.h"

extern char** environ;

namespace engine {

namespace {

std::string& CommandSetting() {
    static std::string command = "xdg-open";
    return command;
}

// Openers started and not yet reaped. They are looked at without waiting, so opening a link
// never holds up a frame and no SIGCHLD handler is needed.
std::vector<pid_t>& Children() {
    static std::vector<pid_t> children;
    return children;
}

void ReapFinished() {
    std::vector<pid_t>& children = Children();
    std::erase_if(children, [](pid_t child) { return waitpid(child, nullptr, WNOHANG) != 0; });
}

}  // namespace

void UrlOpener::Open(const std::string& url) {
    ReapFinished();
    const std::string& command = CommandSetting();
    std::vector<char> program(command.begin(), command.end());
    program.push_back('\0');
    std::vector<char> argument(url.begin(), url.end());
    argument.push_back('\0');
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t child = 0;
    const int error = posix_spawnp(&child, program.data(), nullptr, nullptr, argv, environ);
    if (error != 0) {
        Log::Warning("cannot open a link: cannot start \"" + command +
                     "\": " + std::strerror(error));
        return;
    }
    Children().push_back(child);
}

void UrlOpener::SetCommand(std::string command) {
    CommandSetting() = std::move(command);
}

const std::string& UrlOpener::Command() {
    return CommandSetting();
}

}  // namespace engine
