// How long the start-up synthesis of the game's sounds takes (budget: well under 100 ms).
#include <benchmark/benchmark.h>

#include "content/sounds/music_loop.h"
#include "content/sounds/sound_bank.h"
#include "content/sounds/sound_effects.h"

namespace {

void BM_SynthesizeSoundBank(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(brimtol::SoundBank::Synthesize());
    }
}
BENCHMARK(BM_SynthesizeSoundBank)->Unit(benchmark::kMillisecond);

void BM_SynthesizeMusicLoop(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(brimtol::music_loop::Background());
    }
}
BENCHMARK(BM_SynthesizeMusicLoop)->Unit(benchmark::kMillisecond);

void BM_SynthesizeEffects(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(brimtol::sound_effects::Bounce());
        benchmark::DoNotOptimize(brimtol::sound_effects::RingShatter());
        benchmark::DoNotOptimize(brimtol::sound_effects::ImmortalSmash());
        benchmark::DoNotOptimize(brimtol::sound_effects::DeathBurst());
        benchmark::DoNotOptimize(brimtol::sound_effects::CompletionJingle());
        benchmark::DoNotOptimize(brimtol::sound_effects::UiClick());
    }
}
BENCHMARK(BM_SynthesizeEffects)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
