#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "content/level_table.h"
#include "engine/core/scene_manager.h"
#include "engine/input/input.h"
#include "engine/platform/headless_app.h"
#include "engine/ui/rect_transform.h"
#include "screens/view_manager.h"
#include "settings/deployment_settings.h"
#include "tests/support/test_game.h"
#include "tools/tap_script.h"

// A headless run of the game's real scenes for the screens tests: a TestGame with a real HTTP
// client (every scene registered, a preferences store in a fresh temporary folder, a seeded
// generator, a fixed dt). Taps go through the tap script, in canvas units.

namespace brimtol::test {

class ScreensWorld {
  public:
    explicit ScreensWorld(double dt = 1.0 / 60.0,
                          std::vector<LevelConfig> levels = LevelTable::LoadEmbedded(),
                          DeploymentSettings settings = {})
        : game_({.levels = std::move(levels),
                 .settings = std::move(settings),
                 .seed = 7,
                 .dt = dt,
                 .network = true}),
          app_(game_.app()) {
        app_.SetScript([this](std::int64_t frame) { taps_.BeforeFrame(frame); });
    }

    ScreensWorld(const ScreensWorld&) = delete;
    ScreensWorld& operator=(const ScreensWorld&) = delete;

    engine::Runtime& runtime() { return app_.runtime(); }
    engine::Preferences& store() { return game_.store(); }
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
    TestGame game_;
    engine::HeadlessApp& app_;
    TapScript taps_;
};

}  // namespace brimtol::test
