#pragma once

#include <string>
#include <string_view>

namespace brimtol {

// Escapes text for a URL: its UTF-8 bytes, with ASCII letters, digits and ( ) * - . _ ~
// unchanged, a space as "+", every other byte as "%" and two lower-case hex digits.
std::string EscapeUrl(std::string_view text);

}  // namespace brimtol
