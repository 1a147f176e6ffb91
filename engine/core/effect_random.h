#pragma once

#include <cstdint>

namespace engine {

// The generator of what only shows (particles, shards, splashes): apart from the game's own
// (Random), so effects, however many a setting or a frame rate makes, never change the game.
// Its state belongs to the current context; Random::InitState seeds it too.
class EffectRandom {
  public:
    static void InitState(std::uint64_t seed);
    // A float between a and b; either bound may be returned.
    static float Range(float a, float b);
    // An int from a (included) to b (excluded); equal bounds give a.
    static int Range(int a, int b);
    // A float in [0, 1], both ends included.
    static float value();
};

}  // namespace engine
