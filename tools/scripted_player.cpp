#include "tools/scripted_player.h"

namespace brimtol {

ScriptedPlayer::ScriptedPlayer(Style style, std::uint64_t seed) : style_(style), state_(seed) {
    secondsLeft_ = Draw(PauseRange(style));
}

ScriptedPlayer::Range ScriptedPlayer::HoldRange(Style style) {
    return style == Style::Careful ? Range{0.10, 0.30} : Range{0.60, 1.60};
}

ScriptedPlayer::Range ScriptedPlayer::PauseRange(Style style) {
    return style == Style::Careful ? Range{0.40, 1.00} : Range{0.15, 0.40};
}

bool ScriptedPlayer::WantsHold(double dt) {
    // A phase ends once its time has run out; what it overran comes off the next one.
    while (secondsLeft_ <= 0.0) {
        holding_ = !holding_;
        secondsLeft_ += Draw(holding_ ? HoldRange(style_) : PauseRange(style_));
    }
    secondsLeft_ -= dt;
    return holding_;
}

// SplitMix64, written out so every platform and library draws the same numbers.
double ScriptedPlayer::Draw(Range range) {
    state_ += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    const double unit = static_cast<double>(z >> 11) * 0x1.0p-53;
    return range.low + (range.high - range.low) * unit;
}

}  // namespace brimtol
