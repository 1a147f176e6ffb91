#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace fuzz {

// Stops the run when a property fails: libFuzzer keeps the input as a crash, and a replay of the
// corpus fails. Says which property, never what the input held.
inline void Require(bool holds, const char* property) {
    if (!holds) {
        std::fprintf(stderr, "property failed: %s\n", property);
        std::abort();
    }
}

// A message fit for a log: one line of at most `longest` bytes, without control characters
// (C0, DEL, or C1 as UTF-8 writes them), which a terminal would act on.
inline bool IsOneShortLine(std::string_view message, std::size_t longest) {
    for (std::size_t i = 0; i < message.size(); ++i) {
        const auto byte = static_cast<unsigned char>(message[i]);
        const auto next = i + 1 < message.size() ? static_cast<unsigned char>(message[i + 1]) : 0;
        if (byte < 0x20 || byte == 0x7f || (byte == 0xc2 && next >= 0x80 && next <= 0x9f)) {
            return false;
        }
    }
    return !message.empty() && message.size() <= longest;
}

}  // namespace fuzz
