#pragma once

#include "engine/core/color.h"

namespace engine {

// How well one colour reads against another, by the relative luminance and contrast
// ratio of the WCAG: 1 for equal colours, 21 for black on white. Alpha is ignored;
// composite a translucent colour over what is behind it first.
float RelativeLuminance(Color color);
float ContrastRatio(Color a, Color b);
// `top` drawn over an opaque `bottom`, by `top`'s alpha.
Color CompositeOver(Color top, Color bottom);
// `color` moved `amount` (0..1) of the way to black or to white, whichever it stands
// out more against: a backing on which that colour reads (opaque).
Color ContrastingShade(Color color, float amount);

}  // namespace engine
