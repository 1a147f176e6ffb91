/*
 * Forwards each draw to a Pcg32 held in the current GameContext, which default-makes it on first
 * use.
 */
#include "engine/core/effect_random.h"

#include "engine/core/game_context.h"
#include "engine/core/pcg32.h"

namespace engine {

namespace {

// State<T> keeps one object per type, so this separate type keeps the stream separate.
struct EffectGenerator {
    Pcg32 generator;
};

Pcg32& Generator() {
    return GameContext::Current().State<EffectGenerator>().generator;
}

}  // namespace

void EffectRandom::InitState(std::uint64_t seed) {
    Generator().Seed(seed);
}

float EffectRandom::value() {
    return Generator().Value();
}

float EffectRandom::Range(float a, float b) {
    return Generator().Range(a, b);
}

int EffectRandom::Range(int a, int b) {
    return Generator().Range(a, b);
}

}  // namespace engine
