#pragma once

#include <cstdint>

namespace brimtol {

// A blind, human-like player for the level report: it holds and lets go for random lengths of
// time and never looks at the tower. Each phase's length is drawn uniformly from its style's
// range, starting with a pause:
//
//   style     holds          pauses
//   careful   0.10-0.30 s    0.40-1.00 s    short taps with pauses between
//   eager     0.60-1.60 s    0.15-0.40 s    long drives, short breaks
//
// Its draws come from a generator of its own seeded with the run's seed, so the game's random
// draws (the tower) stay those of the seed and a run repeats exactly.
class ScriptedPlayer {
  public:
    enum class Style { Careful, Eager };
    struct Range {
        double low = 0.0;
        double high = 0.0;
    };

    ScriptedPlayer(Style style, std::uint64_t seed);

    static Range HoldRange(Style style);
    static Range PauseRange(Style style);

    // Whether to hold during the coming frame of `dt` seconds; the pattern moves on by `dt`.
    bool WantsHold(double dt);

  private:
    double Draw(Range range);

    Style style_;
    std::uint64_t state_;
    bool holding_ = false;
    double secondsLeft_ = 0.0;
};

}  // namespace brimtol
