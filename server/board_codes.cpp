#include "server/board_codes.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace server {

namespace {

constexpr std::string_view kPrivateAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_";
constexpr std::string_view kHexDigits = "0123456789abcdef";

std::vector<std::uint8_t> RandomBytes(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    std::size_t filled = 0;
    while (filled < count) {
        const ssize_t got = getrandom(bytes.data() + filled, count - filled, 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw std::runtime_error(std::string("getrandom failed: ") + std::strerror(errno));
        }
        filled += static_cast<std::size_t>(got);
    }
    return bytes;
}

}  // namespace

std::string BoardCodes::NewPrivateCode() {
    // Bytes at or above the largest multiple of the alphabet's size are dropped, so that every
    // character is equally likely.
    const std::size_t size = kPrivateAlphabet.size();
    const std::size_t usable = 256 / size * size;
    std::string code;
    while (code.size() < kPrivateCodeLength) {
        for (std::uint8_t byte : RandomBytes(kPrivateCodeLength)) {
            if (byte < usable && code.size() < kPrivateCodeLength) {
                code += kPrivateAlphabet[byte % size];
            }
        }
    }
    return code;
}

std::string BoardCodes::NewPublicCode() {
    std::string code;
    for (std::uint8_t byte : RandomBytes(kPublicCodeLength / 2)) {
        code += kHexDigits[byte >> 4];
        code += kHexDigits[byte & 0x0f];
    }
    return code;
}

bool BoardCodes::Matches(std::string_view given, std::string_view secret) {
    // Every byte of the secret is looked at and the differences are folded together, so the loop
    // never ends early on a mismatch.
    volatile unsigned difference = given.size() != secret.size() ? 1u : 0u;
    for (std::size_t i = 0; i < secret.size(); ++i) {
        const auto guess = static_cast<unsigned char>(i < given.size() ? given[i] : 0);
        difference = difference | (guess ^ static_cast<unsigned char>(secret[i]));
    }
    return difference == 0;
}

}  // namespace server
