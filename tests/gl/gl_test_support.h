#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <glm/glm.hpp>

#include "content/level_table.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/platform/desktop/desktop_window.h"
#include "engine/platform/headless_app.h"
#include "gameplay/stack_controller.h"
#include "tests/support/test_game.h"

// What the renderer and window tests share: a hidden window for a GL context (the
// test skips when no display can be opened) and the real "Ingame" scene of a TestGame.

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

// The game scene of `level` with the embedded level table, stepped at 1/60 s, built for
// `motion`.
class GameScene {
  public:
    GameScene(int level, std::uint64_t seed, MotionMode motion = MotionMode::Full)
        : game_({.levels = LevelTable::LoadEmbedded(),
                 .testingLevel = level,
                 .motion = motion,
                 .seed = seed}) {
        game_.Load("Ingame");
    }
    GameScene(const GameScene&) = delete;
    GameScene& operator=(const GameScene&) = delete;

    engine::HeadlessApp& app() { return game_.app(); }
    // The level table entry serving `level`.
    const LevelConfig& EntryFor(int level) const {
        for (const LevelConfig& entry : game_.levels()) {
            if (entry.MinLevel() <= level && level < entry.MaxLevel()) {
                return entry;
            }
        }
        throw std::out_of_range("no entry for the level");
    }

  private:
    TestGame game_;
};

// The whole rings of the tower in play, from the top down.
inline std::vector<StackController*> RingsFromTop() {
    std::vector<StackController*> rings;
    for (StackController* ring : StackController::All()) {
        if (ring->gameObject().activeInHierarchy() && !ring->IsShattered()) {
            rings.push_back(ring);
        }
    }
    std::sort(rings.begin(), rings.end(), [](StackController* a, StackController* b) {
        return a->transform().Position().y > b->transform().Position().y;
    });
    return rings;
}

inline glm::ivec3 ToBytes(engine::Color c) {
    return glm::ivec3(glm::round(glm::vec3(c.r, c.g, c.b) * 255.0f));
}

}  // namespace brimtol::test
