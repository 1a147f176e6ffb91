#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace server {

// The two access codes of a board: how fresh ones are drawn and how a request's code is matched
// against a stored one without the time taken telling how much of it was right.
class BoardCodes {
  public:
    static constexpr std::size_t kPrivateCodeLength = 44;
    static constexpr std::size_t kPublicCodeLength = 24;

    // A new write code: 44 characters from letters, digits and "_", drawn from the kernel's
    // cryptographic random source. Throws std::runtime_error when that source fails.
    static std::string NewPrivateCode();
    // A new read code: 24 lower-case hexadecimal digits from the same source.
    static std::string NewPublicCode();

    // True when `given` equals `secret`. The time taken depends on the lengths only, never on
    // where the first differing byte is.
    static bool Matches(std::string_view given, std::string_view secret);
};

}  // namespace server
