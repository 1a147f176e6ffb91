#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace brimtol {

// A TrueType font cut down to the glyphs of some code points, for the browser build, where the
// whole UI font would be larger than everything else the page loads. The cut font keeps the
// outlines, advances, vertical metrics and kerning of those glyphs (and the glyphs their
// composites are made of), so stb_truetype draws and spaces them exactly as from the whole
// font; hinting, which stb_truetype does not use, and every other table are left out. Kerning
// is written as a plain pair table with the values the whole font gives.
class FontSubset {
  public:
    // Throws std::runtime_error naming `name` when `ttf` is not a TrueType font this can read.
    static std::vector<std::uint8_t> Make(std::span<const std::uint8_t> ttf,
                                          const std::vector<char32_t>& codePoints,
                                          const std::string& name);
};

}  // namespace brimtol
