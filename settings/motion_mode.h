#pragma once

#include <optional>
#include <string_view>

namespace brimtol {

// How much the game moves on its own: every effect at full strength, or calmer effects (no
// flashes, fewer and slower particles and debris, gentler fading rings) for players whom motion
// troubles. The web build follows the browser's prefers-reduced-motion.
enum class MotionMode { Full, Reduced };

// "full" or "reduced"; anything else gives nullopt.
std::optional<MotionMode> MotionModeNamed(std::string_view name);

}  // namespace brimtol
