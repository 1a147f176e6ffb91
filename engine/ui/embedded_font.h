#pragma once

#include <cstdint>
#include <span>

namespace engine {

// The bytes of the UI font file (DejaVu Sans Bold) as it was when the program was
// built, so the game runs where the font is not installed.
std::span<const std::uint8_t> EmbeddedFont();

}  // namespace engine
