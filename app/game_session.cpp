#include "app/game_session.h"

#include <chrono>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "content/game_scenes.h"
#include "content/level_table.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/input/input.h"
#include "engine/platform/user_directories.h"
#include "gameplay/camera_controller.h"
#include "gameplay/center_pillar_controller.h"
#include "gameplay/ingame_manager.h"
#include "gameplay/player_controller.h"
#include "records/preference_key.h"

namespace brimtol {

namespace {

std::shared_ptr<GameSetup> LoadSetup(const CommandLine& options) {
    auto setup = std::make_shared<GameSetup>();
    setup->levels = options.levelsPath.empty() ? LevelTable::LoadEmbedded()
                                               : LevelTable::LoadFile(options.levelsPath);
    setup->testingLevel = options.level;
    return setup;
}

std::uint64_t ChooseSeed(const CommandLine& options) {
    if (options.seed) {
        return *options.seed;
    }
    return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

const char* ResultName(const IngameManager* manager) {
    if (manager == nullptr) {
        return "running";
    }
    switch (manager->IngameState()) {
        case IngameState::Ingame_CompletedLevel:
            return "completed";
        case IngameState::Ingame_GameOver:
            return "failed";
        default:
            return "running";
    }
}

}  // namespace

GameSession::GameSession(const CommandLine& options)
    : options_(options),
      seed_(ChooseSeed(options)),
      setup_(LoadSetup(options)),
      preferences_(engine::Preferences::Open(
          engine::PreferencesFile(engine::ResolveDataDir(options.dataDir)))),
      app_(options.dt),
      physics_(app_.runtime()) {
    engine::Preferences::SetCurrent(preferences_.get());
    engine::Random::InitState(seed_);
    if (!options.tracePath.empty()) {
        trace_.open(options.tracePath);
    }
    RegisterGameScenes(app_.runtime(), setup_);
}

GameSession::~GameSession() {
    engine::Preferences::SetCurrent(nullptr);
}

int GameSession::Run() {
    if (!app_.runtime().HasScene(options_.scene)) {
        std::fprintf(stderr, "brimtol: no scene named \"%s\"\n%s", options_.scene.c_str(),
                     UsageText());
        return 2;
    }
    if (!options_.tracePath.empty() && !trace_) {
        std::fprintf(stderr, "brimtol: cannot write the trace file %s\n",
                     options_.tracePath.c_str());
        return 2;
    }
    app_.runtime().LoadSceneNow(options_.scene);
    // Without --frames, --until-end gets a generous cap so a stuck game still ends.
    const long cap = options_.frames.value_or(options_.untilEnd ? 36000 : 600);
    while (app_.runtime().FrameCount() < cap && !(options_.untilEnd && Ended())) {
        Step();
    }
    PrintSummary();
    return 0;
}

void GameSession::Step() {
    const long next = static_cast<long>(app_.runtime().FrameCount()) + 1;
    bool hold = options_.HoldsAt(next);
    if (options_.bot) {
        hold = bot_.WantsHold(static_cast<float>(options_.dt));
    }
    engine::Input::SetHeld(hold);
    app_.Step();
    if (trace_.is_open()) {
        WriteTraceLine();
    }
}

bool GameSession::Ended() const {
    const IngameManager* manager = IngameManager::Instance();
    return manager != nullptr && app_.runtime().FrameCount() > 0 &&
           (manager->IngameState() == IngameState::Ingame_CompletedLevel ||
            manager->IngameState() == IngameState::Ingame_GameOver);
}

void GameSession::WriteTraceLine() {
    const PlayerController* ball = PlayerController::Instance();
    const IngameManager* manager = IngameManager::Instance();
    const CameraController* camera = CameraController::Instance();
    nlohmann::ordered_json line;
    line["frame"] = app_.runtime().FrameCount();
    line["time"] = app_.runtime().GameTime();
    line["ballY"] = ball != nullptr ? ball->transform().Position().y : 0.0f;
    line["velocity"] = ball != nullptr ? ball->CurrentJumpVelocity() : 0.0f;
    line["playerState"] = ball != nullptr ? PlayerStateName(ball->PlayerState()) : "";
    line["gameState"] = manager != nullptr ? IngameStateName(manager->IngameState()) : "";
    line["meter"] = ball != nullptr ? ball->CurrentTimeCount() : 0.0f;
    line["immortal"] = ball != nullptr && ball->IsImmortal();
    line["ringsBroken"] = manager != nullptr ? manager->CurrentBrokenStack() : 0;
    line["cameraY"] = camera != nullptr ? camera->transform().Position().y : 0.0f;
    line["pillarYaw"] = manager != nullptr && manager->centerPillarControl != nullptr
                            ? manager->centerPillarControl->transform().EulerAngles().y
                            : 0.0f;
    trace_ << line.dump() << '\n';
}

void GameSession::PrintSummary() const {
    const IngameManager* manager = IngameManager::Instance();
    nlohmann::ordered_json summary;
    summary["level"] = manager != nullptr ? manager->CurrentLevel() : 0;
    summary["result"] = ResultName(manager);
    summary["frames"] = app_.runtime().FrameCount();
    summary["ringsBroken"] = manager != nullptr ? manager->CurrentBrokenStack() : 0;
    summary["totalRings"] = manager != nullptr ? manager->TotalStack() : 0;
    summary["savedLevel"] = preferences_->GetInt(PreferenceKey::SAVED_LEVEL_PPK, 0);
    summary["seed"] = seed_;
    std::printf("%s\n", summary.dump().c_str());
}

}  // namespace brimtol
