// The URL opener of the browser build: a link opens in a new tab that cannot reach back into
// the game's page. The opener command of the desktop is kept, but nothing runs it here.
#include <string>
#include <utility>

#include "engine/platform/url_opener.h"

extern "C" {
// brimtol_web_library.js
void brimtol_open_url(const char* url);
}

namespace engine {

namespace {

std::string& CommandSlot() {
    static std::string command = "xdg-open";
    return command;
}

}  // namespace

void UrlOpener::Open(const std::string& url) {
    brimtol_open_url(url.c_str());
}

void UrlOpener::SetCommand(std::string command) {
    CommandSlot() = std::move(command);
}

const std::string& UrlOpener::Command() {
    return CommandSlot();
}

}  // namespace engine
