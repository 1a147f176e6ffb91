#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "content/deployment_settings.h"
#include "content/game_scenes.h"
#include "content/game_setup.h"
#include "content/level_table.h"
#include "content/tap_script.h"
#include "engine/core/random.h"
#include "engine/core/scene_manager.h"
#include "engine/input/input.h"
#include "engine/physics/physics_world.h"
#include "engine/platform/headless_app.h"
#include "engine/platform/net/http_client.h"
#include "engine/platform/preferences.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "screens/view_manager.h"

// A headless run of the game's real scenes for the screens tests: every scene registered, the
// UI pointer events and the HTTP client installed, a preferences store in a fresh temporary
// folder, a seeded generator and a fixed dt. Taps go through the tap script, in canvas units.

namespace brimtol::test {

namespace fs = std::filesystem;

class ScreensWorld {
  public:
    explicit ScreensWorld(double dt = 1.0 / 60.0,
                          std::vector<LevelConfig> levels = LevelTable::LoadEmbedded(),
                          DeploymentSettings settings = {})
        : dir_(MakeTempDir()),
          store_(engine::Preferences::Open(dir_ / "p.sqlite3")),
          app_(dt),
          physics_(app_.runtime()) {
        engine::Preferences::SetCurrent(store_.get());
        engine::Random::InitState(7);
        engine::EventSystem::InstallInto(app_.runtime());
        engine::HttpClient::Current().InstallInto(app_.runtime());
        auto setup = std::make_shared<GameSetup>();
        setup->levels = std::move(levels);
        setup->settings = std::move(settings);
        RegisterGameScenes(app_.runtime(), setup);
        app_.SetScript([this](std::int64_t frame) { taps_.BeforeFrame(frame); });
    }

    ~ScreensWorld() {
        engine::Preferences::SetCurrent(nullptr);
        store_.reset();
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    ScreensWorld(const ScreensWorld&) = delete;
    ScreensWorld& operator=(const ScreensWorld&) = delete;

    engine::Runtime& runtime() { return app_.runtime(); }
    engine::Preferences& store() { return *store_; }
    ViewManager& views() { return *ViewManager::Instance(); }
    const std::string& Scene() const { return app_.runtime().ActiveSceneName(); }
    double Now() const { return app_.runtime().GameTime(); }

    void Load(const std::string& scene) { app_.runtime().LoadSceneNow(scene); }
    void Step(int frames = 1) { app_.Step(frames); }
    void StepSeconds(double seconds) { app_.StepSeconds(seconds); }
    bool StepUntil(const std::function<bool()>& done, int maxFrames) {
        return app_.StepUntil(done, maxFrames);
    }

    // Presses at the canvas point before the next frame and releases before the one after,
    // stepping both frames.
    void Tap(glm::vec2 canvasPoint) {
        taps_.Add({canvasPoint, app_.runtime().FrameCount() + 1});
        Step(2);
    }
    // Taps the middle of an element.
    void Tap(const engine::RectTransform* element) { Tap(element->CanvasRect().Center()); }
    // Presses at the point before the next frame and steps it, keeping the press held.
    void Press(glm::vec2 canvasPoint) {
        engine::Input::QueuePress(TapScript::CanvasToWindow(canvasPoint));
        Step();
    }
    // Moves the pointer (held or not) to the point and steps a frame.
    void Move(glm::vec2 canvasPoint) {
        engine::Input::QueueMove(TapScript::CanvasToWindow(canvasPoint));
        Step();
    }
    void Release(glm::vec2 canvasPoint) {
        engine::Input::QueueRelease(TapScript::CanvasToWindow(canvasPoint));
        Step();
    }

  private:
    static fs::path MakeTempDir() {
        std::string pattern = (fs::temp_directory_path() / "brimtol-screens-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a temporary folder from " + pattern);
        }
        return pattern;
    }

    fs::path dir_;
    std::unique_ptr<engine::Preferences> store_;
    engine::HeadlessApp app_;
    engine::PhysicsWorld physics_;
    TapScript taps_;
};

}  // namespace brimtol::test
