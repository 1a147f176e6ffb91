// How long the synthesis of the game's sounds takes: work a device's output has done in the
// background (budget: well under 100 ms), which the start never waits for.
#include <benchmark/benchmark.h>

#include "content/sounds/music_loop.h"
#include "content/sounds/sound_bank.h"
#include "content/sounds/sound_effects.h"

namespace {

void BM_SynthesizeSoundBank(benchmark::State& state) {
    for (auto _ : state) {
        const brimtol::SoundBank bank = brimtol::SoundBank::Make();
        bank.Synthesize();
        benchmark::DoNotOptimize(bank.background->samples());
    }
}
BENCHMARK(BM_SynthesizeSoundBank)->Unit(benchmark::kMillisecond);

void BM_SynthesizeMusicLoop(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(brimtol::music_loop::Background()->Synthesize().data());
    }
}
BENCHMARK(BM_SynthesizeMusicLoop)->Unit(benchmark::kMillisecond);

void BM_SynthesizeEffects(benchmark::State& state) {
    for (auto _ : state) {
        for (const auto& make :
             {brimtol::sound_effects::Bounce, brimtol::sound_effects::RingShatter,
              brimtol::sound_effects::ImmortalSmash, brimtol::sound_effects::DeathBurst,
              brimtol::sound_effects::CompletionJingle, brimtol::sound_effects::UiClick}) {
            benchmark::DoNotOptimize(make()->Synthesize().data());
        }
    }
}
BENCHMARK(BM_SynthesizeEffects)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
