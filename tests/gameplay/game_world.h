#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "content/game_setup.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "gameplay/camera_controller.h"
#include "gameplay/center_pillar_controller.h"
#include "gameplay/effect_manager.h"
#include "gameplay/ingame_manager.h"
#include "gameplay/player_controller.h"
#include "gameplay/pool_manager.h"
#include "gameplay/stack_controller.h"
#include "gameplay/stack_part_controller.h"
#include "records/level_config.h"
#include "records/preference_key.h"
#include "records/stack_config.h"
#include "screens/ingame_view_controller.h"
#include "screens/playing_view_controller.h"
#include "screens/view_manager.h"
#include "tests/support/test_game.h"
#include "tools/bot_player.h"

// A headless run of the game scene for the gameplay tests: the real "Ingame" setup of a
// TestGame (a preferences store in a fresh temporary folder, a seeded generator, a fixed dt).

namespace brimtol::test {

// A group of `count` rings of one kind (equal bounds give exactly `count`).
inline StackConfig Rings(int count, StackType type = StackType::STACK_6_PARTS,
                         std::vector<int> deadly = {}, float firstAngle = 0.0f, int change = 0) {
    return StackConfig(StackConfig::Desc{.minStackNumber = count,
                                         .maxStackNumber = count,
                                         .stackType = type,
                                         .firstStackAngle = firstAngle,
                                         .rotationChangeAmount = change,
                                         .listIndexOfDeadlyPart = std::move(deadly)});
}

// An entry serving [minLevel, maxLevel) whose pillar stands still unless told otherwise, so
// ring positions and yaws stay exact.
inline LevelConfig Entry(int minLevel, int maxLevel, std::vector<StackConfig> groups,
                         float speed = 0.0f, float time = 1.0f) {
    return LevelConfig(LevelConfig::Desc{.minLevel = minLevel,
                                         .maxLevel = maxLevel,
                                         .minCenterPillarRotatingSpeed = speed,
                                         .maxCenterPillarRotatingSpeed = speed,
                                         .minCenterPillarRotatingTime = time,
                                         .maxCenterPillarRotatingTime = time,
                                         .listStackConfig = std::move(groups)});
}

// Removes its handler when it goes out of scope, so no test leaves a handler that captures
// its locals in a static event.
template <class... Args>
class Subscription {
  public:
    Subscription(engine::Event<Args...>& event, std::function<void(Args...)> handler)
        : event_(event), token_(event.Add(std::move(handler))) {}
    ~Subscription() { event_.Remove(token_); }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

  private:
    engine::Event<Args...>& event_;
    typename engine::Event<Args...>::Token token_;
};

struct WorldOptions {
    std::vector<LevelConfig> levels = {};
    int testingLevel = 0;
    // Written to the store before the scene loads; absent keeps the key absent.
    std::optional<int> savedLevel = std::nullopt;
    std::uint64_t seed = 1;
    double dt = 1.0 / 60.0;
    MotionMode motion = MotionMode::Full;
};

class GameWorld {
  public:
    explicit GameWorld(WorldOptions options)
        : dt_(options.dt), game_(Options(std::move(options))) {}

    GameWorld(const GameWorld&) = delete;
    GameWorld& operator=(const GameWorld&) = delete;

    // Builds the scene; its components have woken but nothing has started.
    void Load() { game_.Load("Ingame"); }
    // Load, then the first frame: the level is built and the ball is alive.
    void Start() {
        Load();
        Step();
    }
    void Step(int frames = 1) { game_.Step(frames); }
    void StepSeconds(double seconds) { game_.StepSeconds(seconds); }
    bool StepUntil(const std::function<bool()>& done, int maxFrames) {
        return game_.StepUntil(done, maxFrames);
    }
    void Hold(bool held) { engine::Input::SetHeld(held); }

    // Plays with the built-in bot, deciding before every frame, until the attempt has ended
    // or `maxFrames` have run; `afterFrame` runs after every frame.
    IngameState PlayWithBot(int maxFrames, const std::function<void()>& afterFrame = {}) {
        const BotPlayer bot;
        for (int frame = 0; frame < maxFrames && !Ended(); ++frame) {
            Hold(bot.WantsHold(static_cast<float>(dt_)));
            Step();
            if (afterFrame) {
                afterFrame();
            }
        }
        return manager().IngameState();
    }

    bool Ended() const {
        const IngameManager* m = IngameManager::Instance();
        return m != nullptr && game_.runtime().FrameCount() > 0 &&
               (m->IngameState() == IngameState::Ingame_CompletedLevel ||
                m->IngameState() == IngameState::Ingame_GameOver);
    }

    // The rings in play (active, whole), highest first.
    static std::vector<StackController*> RingsTopDown() {
        std::vector<StackController*> rings;
        for (StackController* ring : StackController::All()) {
            if (ring->gameObject().activeInHierarchy() && !ring->IsShattered()) {
                rings.push_back(ring);
            }
        }
        std::stable_sort(rings.begin(), rings.end(), [](StackController* a, StackController* b) {
            return a->transform().Position().y > b->transform().Position().y;
        });
        return rings;
    }

    // Makes every part of `ring` deadly, keeping its yaw and its materials.
    static void MakeAllDeadly(StackController& ring) {
        auto all = std::make_shared<std::vector<int>>();
        for (int i = 0; i < static_cast<int>(ring.stackPartControls.size()); ++i) {
            all->push_back(i);
        }
        auto material = ring.stackPartControls.front()->meshRenderer->sharedMaterial();
        ring.InitValues(ring.transform().EulerAngles().y, all, material, material);
    }

    int SavedLevel() const { return game_.store().GetInt(PreferenceKey::SAVED_LEVEL_PPK, -12345); }
    bool HasSavedLevel() const { return game_.store().HasKey(PreferenceKey::SAVED_LEVEL_PPK); }

    float dt() const { return static_cast<float>(dt_); }
    engine::HeadlessApp& app() { return game_.app(); }
    IngameManager& manager() const { return *IngameManager::Instance(); }
    PlayerController& ball() const { return *PlayerController::Instance(); }
    PoolManager& pool() const { return *PoolManager::Instance(); }
    EffectManager& effects() const { return *EffectManager::Instance(); }
    CameraController& camera() const { return *CameraController::Instance(); }
    CenterPillarController& pillar() const { return *manager().centerPillarControl; }
    // The scene's HUD, which the ball and the manager report to.
    PlayingViewController& hud() const {
        return *ViewManager::Instance()->IngameViewController()->PlayingViewControl();
    }

  private:
    static GameOptions Options(WorldOptions options) {
        GameOptions game{.levels = std::move(options.levels),
                         .testingLevel = options.testingLevel,
                         .motion = options.motion,
                         .seed = options.seed,
                         .dt = options.dt};
        if (options.savedLevel) {
            game.stored.emplace_back(PreferenceKey::SAVED_LEVEL_PPK, *options.savedLevel);
        }
        return game;
    }

    double dt_;
    TestGame game_;
};

}  // namespace brimtol::test
