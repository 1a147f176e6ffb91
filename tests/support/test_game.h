#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "content/game_scenes.h"
#include "content/game_setup.h"
#include "engine/core/game_context.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/platform/headless_app.h"
#include "engine/platform/net/curl_http_client.h"
#include "engine/platform/sqlite/sqlite_preferences.h"
#include "records/level_config.h"
#include "settings/deployment_settings.h"

// The one way every test program and benchmark builds a game to run: a headless app (its own
// context, frames at a fixed dt through the frame function), a SQLite preferences store in a
// fresh temporary folder, a seeded generator and the game's real scenes registered.

namespace brimtol::test {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
  public:
    explicit TempDir(const std::string& prefix = "brimtol-test") {
        std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a temporary folder from " + pattern);
        }
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

struct GameOptions {
    std::vector<LevelConfig> levels = {};
    // The table's identity that the game's replays carry (LevelTable::EmbeddedIdentity() for the
    // shipped table, as a verifier checks it).
    std::uint64_t levelTableId = 0;
    // Non-zero: the in-game manager's testingLevel.
    int testingLevel = 0;
    DeploymentSettings settings = {};
    MotionMode motion = MotionMode::Full;
    std::uint64_t seed = 1;
    double dt = 1.0 / 60.0;
    // A real HTTP client (curl) instead of the context's no-network stand-in.
    bool network = false;
    // The folder of the preferences store when it is to outlive the game (a restart of the game
    // on the same store); empty: the game's own temporary folder.
    fs::path dataDir = {};
    // Integers written to the store before any scene loads.
    std::vector<std::pair<std::string, int>> stored = {};
};

class TestGame {
  public:
    explicit TestGame(GameOptions options = {})
        : dir_("brimtol-game"), app_(options.dt), levels_(options.levels) {
        const fs::path data = options.dataDir.empty() ? dir_.path() : options.dataDir;
        auto store = engine::SqlitePreferences::Open(data / "preferences.sqlite3");
        for (const auto& [key, value] : options.stored) {
            store->SetInt(key, value);
        }
        store_ = store.get();
        context().SetPreferences(std::move(store));
        if (options.network) {
            context().SetHttp(std::make_unique<engine::CurlHttpClient>());
        }
        engine::Random::InitState(options.seed);
        auto setup = std::make_shared<GameSetup>();
        setup->levels = std::move(options.levels);
        setup->levelTableId = options.levelTableId;
        setup->testingLevel = options.testingLevel;
        setup->settings = std::move(options.settings);
        setup->motion = options.motion;
        RegisterGameScenes(runtime(), setup);
    }
    TestGame(const TestGame&) = delete;
    TestGame& operator=(const TestGame&) = delete;

    engine::HeadlessApp& app() { return app_; }
    const engine::HeadlessApp& app() const { return app_; }
    engine::GameContext& context() { return app_.context(); }
    engine::Runtime& runtime() { return app_.runtime(); }
    const engine::Runtime& runtime() const { return app_.runtime(); }
    engine::SqlitePreferences& store() const { return *store_; }
    const fs::path& dir() const { return dir_.path(); }
    const std::vector<LevelConfig>& levels() const { return levels_; }

    // Builds the scene at once; its components have woken but nothing has started.
    void Load(const std::string& scene) { runtime().LoadSceneNow(scene); }
    void Step(int frames = 1) { app_.Step(frames); }
    void StepSeconds(double seconds) { app_.StepSeconds(seconds); }
    bool StepUntil(const std::function<bool()>& done, int maxFrames) {
        return app_.StepUntil(done, maxFrames);
    }

  private:
    TempDir dir_;
    engine::HeadlessApp app_;
    engine::SqlitePreferences* store_ = nullptr;
    std::vector<LevelConfig> levels_;
};

}  // namespace brimtol::test
