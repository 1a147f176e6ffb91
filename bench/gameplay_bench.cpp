// Simulated frame time and heap allocations of the game scene on the largest level of
// the shipped table, and the time to build its tower.
#include <cstdlib>
#include <new>

#include <benchmark/benchmark.h>

#include "content/level_table.h"
#include "engine/diagnostics/heap_allocation_count.h"
#include "engine/input/input.h"
#include "engine/platform/headless_app.h"
#include "gameplay/ingame_manager.h"
#include "tests/support/test_game.h"
#include "tools/bot_player.h"

namespace {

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

void BM_SteadyFrame(benchmark::State& state) {
    Game game;
    // Warm up: pools fill with the effects of a few bounces.
    game.app.Step(600);
    const long before = static_cast<long>(engine::HeapAllocationCount());
    long frames = 0;
    for (auto _ : state) {
        game.app.Step();
        ++frames;
    }
    state.counters["allocsPerFrame"] =
        static_cast<double>(static_cast<long>(engine::HeapAllocationCount()) - before) /
        static_cast<double>(frames);
    state.counters["rings"] = brimtol::IngameManager::Instance()->TotalStack();
}
BENCHMARK(BM_SteadyFrame)->Unit(benchmark::kMicrosecond);

// Frames of the bot playing the largest level: driving, shattering, immortal mode.
// Each new attempt (a scene reload) is left out of the time and of the count.
void BM_PlayedFrame(benchmark::State& state) {
    Game game;
    brimtol::BotPlayer bot;
    const auto play = [&] {
        engine::Input::SetHeld(bot.WantsHold(1.0f / 60.0f));
        game.app.Step();
    };
    for (int i = 0; i < 120; ++i) {
        play();
    }
    long counted = 0;
    long frames = 0;
    for (auto _ : state) {
        const brimtol::IngameManager* manager = brimtol::IngameManager::Instance();
        // A finished attempt, or the end view's tap already on its way to a new one.
        if (manager == nullptr || manager->IngameState() != brimtol::IngameState::Ingame_Playing) {
            state.PauseTiming();
            game.app.runtime().LoadSceneNow("Ingame");
            game.app.Step();
            state.ResumeTiming();
        }
        const long before = static_cast<long>(engine::HeapAllocationCount());
        play();
        counted += static_cast<long>(engine::HeapAllocationCount()) - before;
        ++frames;
    }
    state.counters["allocsPerFrame"] = static_cast<double>(counted) / static_cast<double>(frames);
}
BENCHMARK(BM_PlayedFrame)->Unit(benchmark::kMicrosecond);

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
