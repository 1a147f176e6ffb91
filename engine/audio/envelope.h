#pragma once

#include <algorithm>
#include <cmath>

namespace engine {

// The loudness of a note over time, 0..1: a linear rise over `attack`, an exponential fall
// towards `sustain` (time constant `decay`), and after `length` a fade to silence over
// `release`. It starts and ends at exactly 0, so a note never clicks.
struct Envelope {
    double attack = 0.005;
    double decay = 0.2;
    float sustain = 0.0f;
    double length = 0.2;
    double release = 0.05;

    // When the note is silent for good.
    double End() const { return length + release; }

    float At(double t) const {
        if (t <= 0.0 || t >= End()) {
            return 0.0f;
        }
        const float rise = attack > 0.0 ? static_cast<float>(std::min(t / attack, 1.0)) : 1.0f;
        const double sinceAttack = std::max(t - attack, 0.0);
        const float fall = decay > 0.0 ? static_cast<float>(std::exp(-sinceAttack / decay)) : 0.0f;
        const float level = sustain + (1.0f - sustain) * fall;
        const float fade = t <= length ? 1.0f : static_cast<float>(1.0 - (t - length) / release);
        return rise * level * fade;
    }
};

}  // namespace engine
