#pragma once

#include <cstdint>

namespace engine {

// The generator behind Random and EffectRandom (PCG32, one 64-bit state): identical on every
// platform, so a seed gives the same draws everywhere.
class Pcg32 {
  public:
    // The state a generator starts in before any seed.
    static constexpr std::uint64_t kUnseeded = 0x853c49e6748fea9bULL;

    void Seed(std::uint64_t seed);
    std::uint64_t State() const { return state_; }
    void SetState(std::uint64_t state) { state_ = state; }

    std::uint32_t Next();
    // A float in [0, 1], both ends included.
    float Value();
    // A float between a and b; either bound may be returned.
    float Range(float a, float b);
    // An int from a (included) to b (excluded); equal bounds give a. With b < a the result lies
    // in (b, a].
    int Range(int a, int b);

  private:
    // A uniform integer in [0, span) without modulo bias (Lemire's method).
    std::uint32_t Bounded(std::uint32_t span);

    std::uint64_t state_ = kUnseeded;
};

}  // namespace engine
