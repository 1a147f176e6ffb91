#include <cstdio>
#include <string>

#include "app/command_line.h"
#include "app/game_session.h"
#include "content/level_table.h"

int main(int argc, char** argv) {
    std::string error;
    const auto options = brimtol::ParseCommandLine(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "brimtol: %s\n%s", error.c_str(), brimtol::UsageText());
        return 2;
    }
    try {
        brimtol::GameSession session(*options);
        return session.Run();
    } catch (const brimtol::LevelTableError& e) {
        std::fprintf(stderr, "brimtol: %s\n", e.what());
        return 2;
    }
}
