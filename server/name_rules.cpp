#include "server/name_rules.h"

#include <limits>

namespace server {

namespace {

constexpr char32_t kNoCodePoint = 0xffffffff;

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// How a UTF-8 sequence starts: its length, the value bits of its lead byte and the smallest code
// point it may encode (anything smaller is an overlong form).
struct SequenceStart {
    std::size_t length;
    char32_t value;
    char32_t smallest;
};

std::optional<SequenceStart> StartOf(unsigned char lead) {
    if (lead < 0x80) {
        return SequenceStart{1, lead, 0};
    }
    if ((lead & 0xe0) == 0xc0) {
        return SequenceStart{2, char32_t{lead} & 0x1fu, 0x80};
    }
    if ((lead & 0xf0) == 0xe0) {
        return SequenceStart{3, char32_t{lead} & 0x0fu, 0x800};
    }
    if ((lead & 0xf8) == 0xf0) {
        return SequenceStart{4, char32_t{lead} & 0x07u, 0x10000};
    }
    return std::nullopt;
}

// Reads the code point starting at `at` and moves past it; kNoCodePoint for anything that is not
// the shortest encoding of a Unicode scalar value (overlongs, surrogates, beyond U+10FFFF,
// truncated or stray bytes).
char32_t NextCodePoint(std::string_view text, std::size_t& at) {
    const std::optional<SequenceStart> start = StartOf(static_cast<unsigned char>(text[at]));
    if (!start || text.size() - at < start->length) {
        return kNoCodePoint;
    }
    char32_t value = start->value;
    for (std::size_t i = 1; i < start->length; ++i) {
        const auto byte = static_cast<unsigned char>(text[at + i]);
        if ((byte & 0xc0) != 0x80) {
            return kNoCodePoint;
        }
        value = (value << 6) | (byte & 0x3fu);
    }
    const bool surrogate = value >= 0xd800 && value <= 0xdfff;
    if (value < start->smallest || surrogate || value > 0x10ffff) {
        return kNoCodePoint;
    }
    at += start->length;
    return value;
}

// Characters that would break the one-entry-per-line, "|"-separated reply or hide in it.
bool IsForbidden(char32_t c) {
    const bool control = c < 0x20 || c == 0x7f || (c >= 0x80 && c <= 0x9f);
    const bool lineBreak = c == 0x2028 || c == 0x2029;
    return control || lineBreak || c == '|';
}

struct Range {
    char32_t first;
    char32_t last;
};

// Unicode's default-ignorable code points: characters that show nothing, or only change the
// direction of the text around them (U+202E, U+2066...), so "Ann" and "Ann" with one of them
// inside look the same on the board.
constexpr Range kInvisible[] = {
    {0x00ad, 0x00ad},   {0x034f, 0x034f},   {0x061c, 0x061c}, {0x115f, 0x1160}, {0x17b4, 0x17b5},
    {0x180b, 0x180f},   {0x200b, 0x200f},   {0x202a, 0x202e}, {0x2060, 0x206f}, {0x3164, 0x3164},
    {0xfe00, 0xfe0f},   {0xfeff, 0xfeff},   {0xffa0, 0xffa0}, {0xfff0, 0xfff8}, {0x1bca0, 0x1bca3},
    {0x1d173, 0x1d17a}, {0xe0000, 0xe0fff},
};

// White space other than the plain space, which a board shows as a space or not at all.
constexpr Range kOtherSpaces[] = {
    {0x00a0, 0x00a0}, {0x1680, 0x1680}, {0x2000, 0x200a},
    {0x202f, 0x202f}, {0x205f, 0x205f}, {0x3000, 0x3000},
};

template <std::size_t N>
bool IsIn(const Range (&ranges)[N], char32_t c) {
    for (const Range& range : ranges) {
        if (c >= range.first && c <= range.last) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::optional<std::string> NameRules::DecodeSegment(std::string_view segment) {
    std::string decoded;
    decoded.reserve(segment.size());
    for (std::size_t i = 0; i < segment.size(); ++i) {
        const char c = segment[i];
        if (c == '+') {
            decoded += ' ';
        } else if (c != '%') {
            decoded += c;
        } else {
            const int high = i + 1 < segment.size() ? HexValue(segment[i + 1]) : -1;
            const int low = i + 2 < segment.size() ? HexValue(segment[i + 2]) : -1;
            if (high < 0 || low < 0) {
                return std::nullopt;
            }
            decoded += static_cast<char>(high * 16 + low);
            i += 2;
        }
    }
    return decoded;
}

std::optional<std::string> NameRules::NameProblem(std::string_view name) {
    if (name.empty()) {
        return "name: empty";
    }
    if (name.size() > kMaxNameBytes) {
        return "name: longer than " + std::to_string(kMaxNameBytes) + " bytes";
    }
    for (std::size_t at = 0; at < name.size();) {
        const char32_t c = NextCodePoint(name, at);
        if (c == kNoCodePoint) {
            return std::string("name: not valid UTF-8");
        }
        if (IsForbidden(c)) {
            return std::string("name: contains \"|\", a line break or a control character");
        }
        if (IsIn(kInvisible, c)) {
            return std::string("name: contains an invisible or direction-changing character");
        }
        if (IsIn(kOtherSpaces, c)) {
            return std::string("name: contains white space other than the plain space");
        }
    }
    // "Ann " would pass for "Ann", and a name of spaces shows nothing.
    if (name.front() == ' ' || name.back() == ' ') {
        return std::string("name: starts or ends with a space");
    }
    return std::nullopt;
}

std::optional<std::int32_t> NameRules::ParseLevel(std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    std::string_view digits = negative ? text.substr(1) : text;
    if (digits.empty()) {
        return std::nullopt;
    }
    // One past INT32_MAX is the magnitude of INT32_MIN.
    const std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + negative;
    std::int64_t magnitude = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > limit) {
            return std::nullopt;
        }
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

}  // namespace server
