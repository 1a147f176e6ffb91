#pragma once

#include <cstdint>

namespace engine {

// The game's random generator (PCG32), identical on every platform, so the same seed gives the
// same game frame for frame. Only what decides the game draws from it (the tower, the pillar's
// turns); effects draw from EffectRandom, so how many sparks fly never changes the game. Its
// state belongs to the current context: a new context starts unseeded.
class Random {
  public:
    // Seeds this generator and, from the same seed, the effects' one.
    static void InitState(std::uint64_t seed);
    // The whole state, for a replay to start an attempt where it started.
    static std::uint64_t State();
    static void SetState(std::uint64_t state);
    // A float between a and b; either bound may be returned.
    static float Range(float a, float b);
    // An int from a (included) to b (excluded); equal bounds give a. With b < a
    // the result lies in (b, a].
    static int Range(int a, int b);
    // A float in [0, 1], both ends included.
    static float value();
    static std::uint32_t NextUInt();
};

}  // namespace engine
