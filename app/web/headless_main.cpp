// brimtol-headless.js: the headless runner built for node, so the browser build's game can be
// checked against the native one: the same options as `brimtol --headless` give the same
// summary line and the same trace. It always runs headless (--headless may be left out), and
// saved data lasts only the run.
#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/headless_game.h"
#include "app/web/node_session_platform.h"
#include "engine/core/log.h"

int main(int argc, char** argv) {
    const auto started = std::chrono::steady_clock::now();
    std::vector<const char*> args(argv, argv + argc);
    bool headless = false;
    for (const char* arg : args) {
        headless = headless || std::string_view(arg) == "--headless";
    }
    if (!headless) {
        args.insert(args.begin() + 1, "--headless");
    }
    std::string error;
    const auto options =
        brimtol::ParseCommandLine(static_cast<int>(args.size()), args.data(), error);
    if (const std::optional<int> status = brimtol::AnswerBeforeRunning(options, error)) {
        return *status;
    }
    if (options->report) {
        engine::Log::Error("the level report runs in the native program only");
        return 2;
    }
    try {
        brimtol::NodeSessionPlatform platform;
        return brimtol::HeadlessGame(*options, platform, started).Run();
    } catch (const std::exception& e) {
        engine::Log::Error(e.what());
        return 2;
    }
}
