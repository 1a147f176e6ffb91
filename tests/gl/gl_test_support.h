#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <glm/glm.hpp>

#include "content/game_scenes.h"
#include "content/game_setup.h"
#include "content/level_table.h"
#include "engine/core/random.h"
#include "engine/physics/physics_world.h"
#include "engine/platform/desktop/desktop_window.h"
#include "engine/platform/headless_app.h"
#include "engine/platform/preferences.h"

// What the renderer and window tests share: a hidden window for a GL context (the
// test skips when no display can be opened) and the real "Ingame" scene on saved
// data in a fresh temporary folder, with a seed and a fixed dt.

namespace brimtol::test {

namespace fs = std::filesystem;

// Holds a hidden 540 x 960 window with a current context; a test skips when no
// display can be opened, so a machine without X still passes.
class GlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::WindowDesc desc;
        desc.width = 540;
        desc.height = 960;
        desc.visible = false;
        desc.vsync = false;
        engine::WindowError error;
        window = engine::DesktopWindow::Open(desc, error);
        // Xvfb now and then refuses a connection right after the last one closed.
        for (int retry = 0; window == nullptr && std::getenv("DISPLAY") != nullptr && retry < 10;
             ++retry) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            window = engine::DesktopWindow::Open(desc, error);
        }
        if (window == nullptr) {
            GTEST_SKIP() << "no display to draw on: " << error.message;
        }
    }
    void TearDown() override { window.reset(); }

    std::unique_ptr<engine::DesktopWindow> window;
};

inline fs::path FreshFolder(const std::string& tag) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const fs::path dir = fs::temp_directory_path() / ("brimtol-gl-" + std::to_string(::getpid()) +
                                                      "-" + test->name() + "-" + tag);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The game scene of `level` with the embedded level table, stepped at 1/60 s.
class GameScene {
  public:
    GameScene(int level, std::uint64_t seed)
        : dir_(FreshFolder("data")),
          preferences_(engine::Preferences::Open(dir_ / "preferences.sqlite")),
          physics_(app_.runtime()) {
        engine::Preferences::SetCurrent(preferences_.get());
        engine::Random::InitState(seed);
        auto setup = std::make_shared<GameSetup>();
        setup->levels = LevelTable::LoadEmbedded();
        setup->testingLevel = level;
        levels_ = setup->levels;
        RegisterGameScenes(app_.runtime(), setup);
        app_.runtime().LoadSceneNow("Ingame");
    }
    ~GameScene() {
        engine::Preferences::SetCurrent(nullptr);
        fs::remove_all(dir_);
    }
    GameScene(const GameScene&) = delete;
    GameScene& operator=(const GameScene&) = delete;

    engine::HeadlessApp& app() { return app_; }
    // The level table entry serving `level`.
    const LevelConfig& EntryFor(int level) const {
        for (const LevelConfig& entry : levels_) {
            if (entry.MinLevel() <= level && level < entry.MaxLevel()) {
                return entry;
            }
        }
        throw std::out_of_range("no entry for the level");
    }

  private:
    fs::path dir_;
    std::unique_ptr<engine::Preferences> preferences_;
    engine::HeadlessApp app_;
    engine::PhysicsWorld physics_;
    std::vector<LevelConfig> levels_;
};

inline glm::ivec3 ToBytes(engine::Color c) {
    return glm::ivec3(glm::round(glm::vec3(c.r, c.g, c.b) * 255.0f));
}

}  // namespace brimtol::test
