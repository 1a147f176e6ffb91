#include "records/easy_type.h"

#include <cmath>

#include "engine/core/portable_math.h"

// Every formula is written in the exact order of operations that fixes its rounding; the
// in-out curves' tests are strict, so t = 0.5 and NaN take the second branch.

namespace brimtol {

float EasyType::Liner(float t) {
    return t;
}

float EasyType::EaseInQuad(float t) {
    return t * t;
}

float EasyType::EaseOutQuad(float t) {
    return (2.0f - t) * t;
}

float EasyType::EaseInOutQuad(float t) {
    if (t < 0.5f) {
        return (t + t) * t;
    }
    return (4.0f - (t + t)) * t - 1.0f;
}

float EasyType::EaseInCubic(float t) {
    return t * t * t;
}

float EasyType::EaseOutCubic(float t) {
    const float u = t - 1.0f;
    return 1.0f + u * (u * u);
}

float EasyType::EaseInOutCubic(float t) {
    if (t < 0.5f) {
        return 4.0f * t * t * t;
    }
    return 1.0f + (2.0f * t - 2.0f) * ((t - 1.0f) * (2.0f * t - 2.0f));
}

float EasyType::EaseInQuart(float t) {
    return t * t * t * t;
}

float EasyType::EaseOutQuart(float t) {
    const float u = t - 1.0f;
    return 1.0f - u * (u * (u * u));
}

float EasyType::EaseInOutQuart(float t) {
    if (t < 0.5f) {
        return 8.0f * t * t * t * t;
    }
    const float u = t - 1.0f;
    return 1.0f + u * (u * (u * (u * -8.0f)));
}

float EasyType::EaseInQuint(float t) {
    return t * t * t * t * t;
}

float EasyType::EaseOutQuint(float t) {
    const float u = t - 1.0f;
    return 1.0f + u * (u * (u * (u * u)));
}

float EasyType::EaseInOutQuint(float t) {
    if (t < 0.5f) {
        return 16.0f * t * t * t * t * t;
    }
    const float u = t - 1.0f;
    return 1.0f + u * (u * (u * (u * (u * 16.0f))));
}

// The elastic curves take the sine's argument and the factor beside it in single precision,
// then the sine, the product and the "+ 1" in double, and round the result once at the end.

float EasyType::EaseInElastic(float t) {
    // The formula is sin(0) times an infinite factor here; its limit is 0.
    if (t == 0.0f) {
        return 0.0f;
    }
    const float angle = 25.0f * t;
    const float factor = 0.04f - 0.04f / t;
    return static_cast<float>(1.0 + engine::portable::Sin(static_cast<double>(angle)) * factor);
}

float EasyType::EaseOutElastic(float t) {
    const float u = t - 1.0f;
    // The formula is sin(0) times an infinite factor here; its limit is 1.
    if (u == 0.0f) {
        return 1.0f;
    }
    const float angle = 25.0f * u;
    const float factor = 0.04f * t / u;
    return static_cast<float>(engine::portable::Sin(static_cast<double>(angle)) * factor);
}

float EasyType::EaseInOutElastic(float t) {
    const float w = t - 0.5f;
    const float angle = 50.0f * w;
    if (w < 0.0f) {
        const float factor = 0.01f / w + 0.02f;
        return static_cast<float>(engine::portable::Sin(static_cast<double>(angle)) * factor);
    }
    // The formula is sin(0) times an infinite factor here; its limit is 0.5.
    if (w == 0.0f) {
        return 0.5f;
    }
    const float factor = -0.01f / w + 0.02f;
    return static_cast<float>(1.0 + engine::portable::Sin(static_cast<double>(angle)) * factor);
}

float EasyType::MatchedLerpType(LerpType lerpType, float t) {
    switch (lerpType) {
        case LerpType::EaseInQuad:
            return EaseInQuad(t);
        case LerpType::EaseOutQuad:
            return EaseOutQuad(t);
        case LerpType::EaseInOutQuad:
            return EaseInOutQuad(t);
        case LerpType::EaseInCubic:
            return EaseInCubic(t);
        case LerpType::EaseOutCubic:
            return EaseOutCubic(t);
        case LerpType::EaseInOutCubic:
            return EaseInOutCubic(t);
        case LerpType::EaseInQuart:
            return EaseInQuart(t);
        case LerpType::EaseOutQuart:
            return EaseOutQuart(t);
        case LerpType::EaseInOutQuart:
            return EaseInOutQuart(t);
        case LerpType::EaseInQuint:
            return EaseInQuint(t);
        case LerpType::EaseOutQuint:
            return EaseOutQuint(t);
        case LerpType::EaseInOutQuint:
            return EaseInOutQuint(t);
        case LerpType::EaseInElastic:
            return EaseInElastic(t);
        case LerpType::EaseOutElastic:
            return EaseOutElastic(t);
        case LerpType::EaseInOutElastic:
            return EaseInOutElastic(t);
        default:
            return t;
    }
}

}  // namespace brimtol
