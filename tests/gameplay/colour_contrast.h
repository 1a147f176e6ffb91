#pragma once

#include <algorithm>
#include <cmath>

#include "engine/core/color.h"
#include "engine/ui/color_contrast.h"

// How far apart two colours look: the WCAG contrast (from the engine), and hue.

namespace brimtol::test {

using engine::ContrastRatio;
using engine::RelativeLuminance;

// HSL saturation, 0 for greys.
inline float Saturation(engine::Color c) {
    const float high = std::max({c.r, c.g, c.b});
    const float low = std::min({c.r, c.g, c.b});
    const float lightness = 0.5f * (high + low);
    const float range = high - low;
    return range <= 0.0f ? 0.0f : range / (1.0f - std::abs(2.0f * lightness - 1.0f));
}

// Hue in degrees, 0..360.
inline float Hue(engine::Color c) {
    const float high = std::max({c.r, c.g, c.b});
    const float range = high - std::min({c.r, c.g, c.b});
    if (range <= 0.0f) {
        return 0.0f;
    }
    float hue = high == c.r   ? std::fmod((c.g - c.b) / range, 6.0f)
                : high == c.g ? (c.b - c.r) / range + 2.0f
                              : (c.r - c.g) / range + 4.0f;
    hue *= 60.0f;
    return hue < 0.0f ? hue + 360.0f : hue;
}

inline float HueDistance(engine::Color a, engine::Color b) {
    const float d = std::abs(Hue(a) - Hue(b));
    return std::min(d, 360.0f - d);
}

// Told apart at a glance: in lightness, or as two saturated colours of different hue.
inline bool ClearlyApart(engine::Color a, engine::Color b) {
    constexpr float kLightnessContrast = 1.5f;
    constexpr float kSaturated = 0.3f;
    constexpr float kHueDegrees = 45.0f;
    return ContrastRatio(a, b) >= kLightnessContrast ||
           (Saturation(a) >= kSaturated && Saturation(b) >= kSaturated &&
            HueDistance(a, b) >= kHueDegrees);
}

}  // namespace brimtol::test
