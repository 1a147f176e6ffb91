#pragma once

#include <cstddef>
#include <string_view>

namespace engine::utf8 {

// One decoded code point and the bytes it took. Malformed input (a stray
// continuation byte, a truncated or overlong sequence, a surrogate) decodes as
// U+FFFD taking one byte, with `valid` false.
struct Decoded {
    char32_t codePoint = 0;
    std::size_t length = 0;
    bool valid = false;
};

// Decodes the code point that starts at byte `offset` (< text.size()).
Decoded DecodeAt(std::string_view text, std::size_t offset);

// Code points in the text; each malformed byte counts as one.
int CountCodePoints(std::string_view text);

// Byte offset where the last code point of a non-empty text starts (0 for an
// empty text): removing text[offset..] drops exactly one code point.
std::size_t LastCodePointStart(std::string_view text);

}  // namespace engine::utf8
