#pragma once

#include "records/lerp_type.h"

namespace brimtol {

// Easing curves: each maps a progress fraction t (0 at the start, 1 at the end) to an eased
// fraction. Nothing is clamped: t past 1 gives the curve's value there, and callers clamp
// where they need to. Results are bit-for-bit the same on every platform built without
// floating-point contraction.
class EasyType {
  public:
    static float Liner(float t);
    static float EaseInQuad(float t);
    static float EaseOutQuad(float t);
    static float EaseInOutQuad(float t);
    static float EaseInCubic(float t);
    static float EaseOutCubic(float t);
    static float EaseInOutCubic(float t);
    static float EaseInQuart(float t);
    static float EaseOutQuart(float t);
    static float EaseInOutQuart(float t);
    static float EaseInQuint(float t);
    static float EaseOutQuint(float t);
    static float EaseInOutQuint(float t);
    // The elastic curves overshoot and come back; they are not 0 and 1 at the exact ends.
    static float EaseInElastic(float t);
    static float EaseOutElastic(float t);
    static float EaseInOutElastic(float t);

    // The curve named by `lerpType` at t, the same number as calling it directly; t itself for
    // Liner and for a value outside the enumeration.
    static float MatchedLerpType(LerpType lerpType, float t);
};

}  // namespace brimtol
