#pragma once

#include <string>

namespace engine {

// Hands a web address to the system, which opens it in the browser or the app registered for it.
// The opener command (default "xdg-open") is started with the address as its only argument,
// never through a shell, so no character of the address is interpreted. Main thread only.
class UrlOpener {
  public:
    // Starts the opener for `url` and returns at once; the game never learns whether it worked.
    // An opener that cannot be started prints one line on stderr. Openers that have finished are
    // reaped here, so none is left behind as a zombie for longer than until the next call.
    static void Open(const std::string& url);

    // Replaces the opener command: a program name looked up in PATH, or a path.
    static void SetCommand(std::string command);
    static const std::string& Command();
};

}  // namespace engine
