/*
 * Runs a table of byte strings through the UTF-8 decoder, one sequence per row from offset 0, then
 * checks code point counting and the search for the last code point's start.
 */
#include <gtest/gtest.h>

#include "engine/ui/utf8.h"

namespace engine {
namespace {

TEST(Utf8Test, DecodesValidSequencesAndTakesOneByteForEachMalformedOne) {
    const struct {
        const char* what;
        std::string_view bytes;
        char32_t codePoint;
        std::size_t length;
        // Checked separately because U+FFFD can itself be encoded validly, so the code point alone
        // doesn't prove an error.
        bool valid;
    } cases[] = {
        {"ASCII", "A", U'A', 1, true},
        {"two bytes", "\xC3\xA9", U'\u00E9', 2, true},
        {"three bytes", "\xE2\x82\xAC", U'\u20AC', 3, true},
        {"four bytes", "\xF0\x9F\x98\x80", U'\U0001F600', 4, true},
        {"stray continuation", "\x80", 0xFFFD, 1, false},
        {"truncated", "\xE2\x82", 0xFFFD, 1, false},
        {"overlong slash", "\xC0\xAF", 0xFFFD, 1, false},
        {"overlong three bytes", "\xE0\x80\xAF", 0xFFFD, 1, false},
        {"surrogate", "\xED\xA0\x80", 0xFFFD, 1, false},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", 0xFFFD, 1, false},
    };
    for (const auto& c : cases) {
        const utf8::Decoded decoded = utf8::DecodeAt(c.bytes, 0);
        EXPECT_EQ(decoded.codePoint, c.codePoint) << c.what;
        EXPECT_EQ(decoded.length, c.length) << c.what;
        EXPECT_EQ(decoded.valid, c.valid) << c.what;
    }
    // Three letters, one two-byte and one four-byte sequence, and a stray continuation byte that
    // counts as one: 6.
    EXPECT_EQ(utf8::CountCodePoints("Ren\xC3\xA9\xF0\x9F\x98\x80\x80"), 6);
    EXPECT_EQ(utf8::LastCodePointStart("Ren\xC3\xA9"), 3u);
    EXPECT_EQ(utf8::LastCodePointStart(""), 0u);
}

}  // namespace
}  // namespace engine
