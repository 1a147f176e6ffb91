#pragma once

#include <optional>
#include <string_view>

namespace brimtol {

// How much the game moves on its own: every effect at full strength, or calmer effects (a gliding
// camera, fewer and slower particles and debris, fainter and gentler fading rings) for players
// whom motion troubles. A platform that knows the player's wish, such as a browser's
// prefers-reduced-motion, turns it on through the settings' motion.
enum class MotionMode { Full, Reduced };

// "full" or "reduced"; anything else gives nullopt.
std::optional<MotionMode> MotionModeNamed(std::string_view name);

}  // namespace brimtol
