#include <chrono>
#include <exception>
#include <optional>
#include <string>

#include "app/command_line.h"
#include "app/desktop_session_platform.h"
#include "app/headless_game.h"
#include "app/windowed_game.h"
#include "engine/core/log.h"
#include "tools/level_report.h"

int main(int argc, char** argv) {
    // Where --stats measures the start from: everything the program does before its first
    // frame, from its first line on.
    const auto started = std::chrono::steady_clock::now();
    std::string error;
    const auto options = brimtol::ParseCommandLine(argc, argv, error);
    if (const std::optional<int> status = brimtol::AnswerBeforeRunning(options, error)) {
        return *status;
    }
    // Bad input (a level table, settings, a scene, a path) ends here as one line naming
    // the file and the key; the errors' messages never quote a value. So does a report that
    // cannot be made.
    try {
        if (options->report) {
            brimtol::LevelReport({.seeds = options->seeds,
                                  .seed = options->seed.value_or(1),
                                  .outDir = options->outDir,
                                  .levelsPath = options->levelsPath,
                                  .version = BRIMTOL_VERSION})
                .Run();
            return 0;
        }
        brimtol::DesktopSessionPlatform platform;
        if (options->headless) {
            return brimtol::HeadlessGame(*options, platform, started).Run();
        }
        return brimtol::WindowedGame(*options, platform, started).Run();
    } catch (const std::exception& e) {
        engine::Log::Error(e.what());
        return 2;
    }
}
