/*
 * Measures contrast from linear-light luminance and uses it to choose a backing shade.
 */
#include "engine/ui/color_contrast.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// An sRGB channel in 0..1 as linear light.
float Linear(float channel) {
    const float c = std::clamp(channel, 0.0f, 1.0f);
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

}  // namespace

float RelativeLuminance(Color color) {
    return 0.2126f * Linear(color.r) + 0.7152f * Linear(color.g) + 0.0722f * Linear(color.b);
}

float ContrastRatio(Color a, Color b) {
    const float la = RelativeLuminance(a);
    const float lb = RelativeLuminance(b);
    // Ordering the two makes the ratio symmetric, and the 0.05 keeps black from dividing by zero:
    // white on black is 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

Color CompositeOver(Color top, Color bottom) {
    const float a = std::clamp(top.a, 0.0f, 1.0f);
    return LerpUnclamped(bottom, top, a).WithAlpha(1.0f);
}

Color ContrastingShade(Color color, float amount) {
    const Color opaque = color.WithAlpha(1.0f);
    // A tie goes to black. Mid grey 0.5 has luminance near 0.214, so black wins with about 5.3
    // against 4.0.
    const bool darker =
        ContrastRatio(opaque, Color::Black()) >= ContrastRatio(opaque, Color::White());
    return LerpUnclamped(opaque, darker ? Color::Black() : Color::White(), amount);
}

}  // namespace engine
