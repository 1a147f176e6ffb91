/*
 * Works on single bytes, so a two-byte UTF-8 character becomes two %xx groups.
 */
#include "services/url_escape.h"

namespace brimtol {

namespace {

bool PassesThrough(unsigned char c) {
    const bool letterOrDigit =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    return letterOrDigit || c == '(' || c == ')' || c == '*' || c == '-' || c == '.' || c == '_' ||
           c == '~';
}

}  // namespace

std::string EscapeUrl(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string escaped;
    // Three characters per byte is the worst case, so appending needs no reallocation.
    escaped.reserve(text.size() * 3);
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (PassesThrough(c)) {
            escaped += ch;
        } else if (c == ' ') {
            escaped += '+';
        } else {
            escaped += '%';
            // High half first: 0xe9 gives kHex[14], then kHex[9], "%e9".
            escaped += kHex[c >> 4];
            escaped += kHex[c & 0x0f];
        }
    }
    return escaped;
}

}  // namespace brimtol
