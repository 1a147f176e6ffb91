#pragma once

#include <cstdint>

namespace engine {

// White noise in -1..1 from its own small generator, so synthesised sounds come out the same
// on every run and never touch the game's random sequence.
class NoiseSource {
  public:
    explicit NoiseSource(std::uint32_t seed) : state_(seed != 0 ? seed : 0x9E3779B9u) {}

    float Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<float>(state_) * (2.0f / 4294967295.0f) - 1.0f;
    }

  private:
    std::uint32_t state_;
};

}  // namespace engine
