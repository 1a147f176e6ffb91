#pragma once

#include <cstdint>
#include <fstream>
#include <memory>

#include "app/command_line.h"
#include "content/bot_player.h"
#include "content/game_setup.h"
#include "engine/physics/physics_world.h"
#include "engine/platform/headless_app.h"
#include "engine/platform/preferences.h"

namespace brimtol {

// One run of the game without a window: loads the level table and the saved data,
// registers the scenes, steps frames at a fixed dt with the scripted or bot pointer,
// writes the trace and reports the outcome as one JSON line.
class GameSession {
  public:
    // Throws LevelTableError for a bad level table, before any saved data is touched.
    explicit GameSession(const CommandLine& options);
    ~GameSession();

    // Runs to the end condition of the options; returns the process exit status.
    int Run();

  private:
    void Step();
    bool Ended() const;
    void WriteTraceLine();
    void PrintSummary() const;

    const CommandLine& options_;
    std::uint64_t seed_;
    std::shared_ptr<GameSetup> setup_;
    std::unique_ptr<engine::Preferences> preferences_;
    engine::HeadlessApp app_;
    engine::PhysicsWorld physics_;
    BotPlayer bot_;
    std::ofstream trace_;
};

}  // namespace brimtol
