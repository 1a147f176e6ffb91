#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace server {

// What an upload may carry: how its path segments are decoded and which names and levels the
// board accepts. Names stay safe to print one per line with "|" between fields.
class NameRules {
  public:
    static constexpr std::size_t kMaxNameBytes = 32;

    // Decodes one URL path segment: "%" and two hex digits is that byte, "+" is a space. Nothing
    // when a "%" is not followed by two hex digits.
    static std::optional<std::string> DecodeSegment(std::string_view segment);

    // Why the decoded `name` cannot go on a board, or nothing when it can: it must be 1 to 32
    // bytes of strict UTF-8 without "|", control characters (C0, DEL, C1) or line breaks, and
    // must not pass for another name: no invisible or direction-changing characters (Unicode's
    // default-ignorable ones, the byte-order mark among them), no white space but the plain
    // space, and no space at either end. The game's name screen applies the same rule.
    static std::optional<std::string> NameProblem(std::string_view name);

    // The level in `text`: an optional "-" and decimal digits only, within 32-bit range.
    static std::optional<std::int32_t> ParseLevel(std::string_view text);
};

}  // namespace server
