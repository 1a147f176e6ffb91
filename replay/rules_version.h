#pragma once

#include <cstdint>

namespace brimtol {

// The version of the game's rules a replay is played under. Raise it with every change that
// alters what an attempt comes to (the determinism test's hashes say so): a replay recorded under
// other rules is refused rather than played into a different attempt.
inline constexpr std::uint32_t kGameRulesVersion = 1;

}  // namespace brimtol
