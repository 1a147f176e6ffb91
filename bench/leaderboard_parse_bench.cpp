// Parsing and sorting a board reply of 10,000 lines, as the leaderboard screen gets it.
#include <string>

#include <benchmark/benchmark.h>

#include "services/leaderboard_manager.h"

namespace {

std::string Reply(int lines) {
    std::string reply;
    for (int i = 0; i < lines; ++i) {
        reply += "Player" + std::to_string(i) + "|" + std::to_string((i * 7919) % 5000) +
                 "|1766400000\n";
    }
    return reply;
}

void BM_ConvertData(benchmark::State& state) {
    const std::string reply = Reply(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(brimtol::LeaderboardManager::ConvertData(reply));
    }
}
BENCHMARK(BM_ConvertData)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
