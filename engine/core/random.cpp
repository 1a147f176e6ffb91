#include "engine/core/random.h"

#include "engine/core/effect_random.h"
#include "engine/core/game_context.h"
#include "engine/core/pcg32.h"

namespace engine {

namespace {

struct GameGenerator {
    Pcg32 generator;
};

Pcg32& Generator() {
    return GameContext::Current().State<GameGenerator>().generator;
}

// The effects' seed differs from the game's, so their draws are not the game's own over again.
constexpr std::uint64_t kEffectSeedMix = 0x9e3779b97f4a7c15ULL;

}  // namespace

void Random::InitState(std::uint64_t seed) {
    Generator().Seed(seed);
    EffectRandom::InitState(seed ^ kEffectSeedMix);
}

std::uint64_t Random::State() {
    return Generator().State();
}

void Random::SetState(std::uint64_t state) {
    Generator().SetState(state);
}

std::uint32_t Random::NextUInt() {
    return Generator().Next();
}

float Random::value() {
    return Generator().Value();
}

float Random::Range(float a, float b) {
    return Generator().Range(a, b);
}

int Random::Range(int a, int b) {
    return Generator().Range(a, b);
}

}  // namespace engine
