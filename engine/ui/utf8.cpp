/*
 * Decodes UTF-8 one code point at a time and builds counting and last-character lookup on that
 * single decoder. DecodeAt takes the length from the lead byte, gathers the payload bits, then
 * checks the value's range. Even a failure consumes one byte, so the loops that step by its length
 * reach the end.
 */
#include "engine/ui/utf8.h"

namespace engine::utf8 {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Lead byte to sequence length and the bits it carries; 0 for a byte that cannot
// start a sequence.
std::size_t SequenceLength(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 0;
}

bool InRangeForLength(char32_t codePoint, std::size_t length) {
    // Smallest value that needs each length, indexed by length: E0 80 80 decodes to 0, below
    // 0x800, so it is refused.
    static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    return codePoint >= kMinimum[length] && codePoint <= 0x10FFFF && !surrogate;
}

}  // namespace

Decoded DecodeAt(std::string_view text, std::size_t offset) {
    const auto lead = static_cast<unsigned char>(text[offset]);
    const std::size_t length = SequenceLength(lead);
    if (length == 0 || offset + length > text.size()) {
        return {kReplacement, 1, false};
    }
    if (length == 1) {
        return {lead, 1, true};
    }
    static constexpr unsigned char kLeadMask[] = {0, 0, 0x1F, 0x0F, 0x07};
    char32_t codePoint = lead & kLeadMask[length];
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[offset + i]);
        if (!IsContinuation(byte)) {
            return {kReplacement, 1, false};
        }
        // Each continuation byte adds six low bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        codePoint = (codePoint << 6) | (byte & 0x3F);
    }
    if (!InRangeForLength(codePoint, length)) {
        return {kReplacement, 1, false};
    }
    return {codePoint, length, true};
}

int CountCodePoints(std::string_view text) {
    int count = 0;
    for (std::size_t offset = 0; offset < text.size(); offset += DecodeAt(text, offset).length) {
        ++count;
    }
    return count;
}

std::size_t LastCodePointStart(std::string_view text) {
    std::size_t start = 0;
    for (std::size_t offset = 0; offset < text.size(); offset += DecodeAt(text, offset).length) {
        start = offset;
    }
    return start;
}

}  // namespace engine::utf8
