// Simulated frames and heap allocations of the game scene on the largest level of the shipped
// table, played by the built-in bot, and the time to build its tower.
//
// Each figure times one thing alone (manual timing): a frame's step in play, the bot's decision
// before it, and the frames that end an attempt. Starting a new attempt (the scene reloaded and
// its first frame, which builds the tower) is never in those; BM_BuildLargestTower times it.
#include <chrono>
#include <optional>

#include <benchmark/benchmark.h>

#include "content/level_table.h"
#include "engine/core/object_ref.h"
#include "engine/diagnostics/heap_allocation_count.h"
#include "engine/input/input.h"
#include "engine/platform/headless_app.h"
#include "gameplay/ingame_manager.h"
#include "gameplay/player_controller.h"
#include "tests/support/test_game.h"
#include "tools/bot_player.h"
#include "tools/tap_script.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr float kDt = 1.0f / 60.0f;
// What the headless game allows an attempt: a bot that never ended would not hang the run.
constexpr int kFrameCap = 36000;

// The entry with the most rings at its upper bounds.
int LargestLevel(const std::vector<brimtol::LevelConfig>& levels) {
    int best = 1;
    int most = -1;
    for (const auto& level : levels) {
        int rings = 0;
        for (const auto& group : level.ListStackConfig()) {
            rings += group.MaxStackNumber();
        }
        if (rings > most) {
            most = rings;
            best = level.MinLevel();
        }
    }
    return best;
}

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

long Allocations() {
    return static_cast<long>(engine::HeapAllocationCount());
}

// The largest level of the shipped table, loaded and not yet started.
struct Game {
    Game() : game(Options()), app(game.app()) { game.Load("Ingame"); }

    static brimtol::test::GameOptions Options() {
        const auto levels = brimtol::LevelTable::LoadEmbedded();
        return {.levels = levels, .testingLevel = LargestLevel(levels), .seed = 1};
    }

    brimtol::test::TestGame game;
    engine::HeadlessApp& app;
};

// The bot's attempts at the largest level, one after the other, each reached as a player
// reaches it: a tap on the end-of-level view, the loading scene, the game scene loaded anew.
class BotAttempts {
  public:
    BotAttempts() { game_.app.Step(); }

    // Plays on until a new attempt has run its first frame (which builds the tower).
    void StartAttempt() {
        // By handle, not address: the next attempt's manager may take the memory of the last.
        const engine::Ref<brimtol::IngameManager> ended = brimtol::IngameManager::Instance();
        for (int frame = 0; frame < kFrameCap; ++frame) {
            if (InPlay() && brimtol::IngameManager::Instance() != ended.Get()) {
                return;
            }
            Decide();
            if (const std::optional<glm::vec2> tap = bot_.WantsTap()) {
                const glm::vec2 at = brimtol::TapScript::CanvasToWindow(*tap);
                engine::Input::QueuePress(at);
                Step();
                engine::Input::QueueRelease(at);
            }
            Step();
        }
    }

    // The ball is alive in an attempt in play: the next frame may still be played.
    static bool InPlay() {
        const brimtol::IngameManager* manager = brimtol::IngameManager::Instance();
        const brimtol::PlayerController* ball = brimtol::PlayerController::Instance();
        return manager != nullptr && ball != nullptr &&
               manager->IngameState() == brimtol::IngameState::Ingame_Playing &&
               ball->PlayerState() == brimtol::PlayerState::Player_Living;
    }
    // The attempt has reached its end state (completed or failed).
    static bool Ended() {
        const brimtol::IngameManager* manager = brimtol::IngameManager::Instance();
        return manager == nullptr || manager->IngameState() != brimtol::IngameState::Ingame_Playing;
    }

    // The bot's decision for the coming frame, given to the pointer.
    void Decide() { engine::Input::SetHeld(bot_.WantsHold(kDt)); }
    void Step() { game_.app.Step(); }
    bool DecideTimed(double& seconds) {
        const Clock::time_point start = Clock::now();
        const bool hold = bot_.WantsHold(kDt);
        seconds = SecondsSince(start);
        engine::Input::SetHeld(hold);
        return hold;
    }
    double StepTimed() {
        const Clock::time_point start = Clock::now();
        game_.app.Step();
        return SecondsSince(start);
    }

  private:
    Game game_;
    brimtol::BotPlayer bot_;
};

// A frame of play: the step alone, for frames that leave the ball alive in play.
void BM_PlayedFrame(benchmark::State& state) {
    BotAttempts attempts;
    long counted = 0;
    long frames = 0;
    for (auto _ : state) {
        double seconds = 0.0;
        for (bool played = false; !played;) {
            if (!BotAttempts::InPlay()) {
                attempts.StartAttempt();
                continue;
            }
            attempts.Decide();
            const long before = Allocations();
            seconds = attempts.StepTimed();
            played = BotAttempts::InPlay();
            if (played) {
                counted += Allocations() - before;
            }
        }
        state.SetIterationTime(seconds);
        ++frames;
    }
    state.counters["allocsPerFrame"] = static_cast<double>(counted) / static_cast<double>(frames);
}
BENCHMARK(BM_PlayedFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The bot's decision alone, before each frame of play.
void BM_BotDecision(benchmark::State& state) {
    BotAttempts attempts;
    long holds = 0;
    for (auto _ : state) {
        if (!BotAttempts::InPlay()) {
            attempts.StartAttempt();
        }
        double seconds = 0.0;
        holds += attempts.DecideTimed(seconds) ? 1 : 0;
        state.SetIterationTime(seconds);
        attempts.Step();
    }
    state.counters["holdShare"] =
        static_cast<double>(holds) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BotDecision)->UseManualTime()->Unit(benchmark::kMicrosecond);

// An attempt's end: the frames from the one in which the ball dies or reaches the bottom to the
// one that ends the attempt (a death ends it a frame later). Each iteration plays a whole
// attempt; the frames before its end are run but not timed.
void BM_AttemptEnd(benchmark::State& state) {
    BotAttempts attempts;
    long counted = 0;
    long frames = 0;
    for (auto _ : state) {
        attempts.StartAttempt();
        double seconds = 0.0;
        for (int frame = 0; frame < kFrameCap && !BotAttempts::Ended(); ++frame) {
            attempts.Decide();
            const long before = Allocations();
            const double step = attempts.StepTimed();
            if (!BotAttempts::InPlay()) {
                seconds += step;
                counted += Allocations() - before;
                ++frames;
            }
        }
        state.SetIterationTime(seconds);
    }
    state.counters["framesPerEnd"] =
        static_cast<double>(frames) / static_cast<double>(state.iterations());
    state.counters["allocsPerEnd"] =
        static_cast<double>(counted) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_AttemptEnd)->UseManualTime()->Iterations(40)->Unit(benchmark::kMicrosecond);

// A bot's whole level, from the frame after the first (which builds the tower) to the frame
// that ends it: the steps' time per level and the heap allocations per frame (the goal is 0).
void BM_BotLevel(benchmark::State& state) {
    BotAttempts attempts;
    long counted = 0;
    long frames = 0;
    for (auto _ : state) {
        attempts.StartAttempt();
        double seconds = 0.0;
        const long before = Allocations();
        for (int frame = 0; frame < kFrameCap && !BotAttempts::Ended(); ++frame) {
            attempts.Decide();
            seconds += attempts.StepTimed();
            ++frames;
        }
        counted += Allocations() - before;
        state.SetIterationTime(seconds);
    }
    state.counters["framesPerLevel"] =
        static_cast<double>(frames) / static_cast<double>(state.iterations());
    state.counters["allocsPerFrame"] = static_cast<double>(counted) / static_cast<double>(frames);
}
BENCHMARK(BM_BotLevel)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

void BM_SteadyFrame(benchmark::State& state) {
    Game game;
    // Warm up: pools fill with the effects of a few bounces.
    game.app.Step(600);
    const long before = Allocations();
    long frames = 0;
    for (auto _ : state) {
        game.app.Step();
        ++frames;
    }
    state.counters["allocsPerFrame"] =
        static_cast<double>(Allocations() - before) / static_cast<double>(frames);
    state.counters["rings"] = brimtol::IngameManager::Instance()->TotalStack();
}
BENCHMARK(BM_SteadyFrame)->Unit(benchmark::kMicrosecond);

void BM_BuildLargestTower(benchmark::State& state) {
    Game game;
    for (auto _ : state) {
        game.app.runtime().LoadSceneNow("Ingame");
        game.app.Step();
    }
}
BENCHMARK(BM_BuildLargestTower)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
