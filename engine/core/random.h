#pragma once

#include <cstdint>

namespace engine {

// The one random generator of the game (PCG32), identical on every platform, so
// the same seed gives the same game frame for frame. Its state belongs to the current
// context: a new context starts unseeded.
class Random {
  public:
    static void InitState(std::uint64_t seed);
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
