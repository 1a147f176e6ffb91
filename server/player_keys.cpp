/*
 * Draws player keys as base64url text, tests whether a text could be such a key, and turns a key
 * into the hex digest the store files it under. The three share no state, but the shape test
 * depends on how the encoder pads its last character.
 */
#include "server/player_keys.h"

#include <openssl/evp.h>
#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <stdexcept>

namespace server {

namespace {

constexpr std::size_t kKeyBytes = 32;
constexpr std::string_view kBase64Url =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// getrandom may give fewer bytes than asked or be interrupted by a signal, so this loops until
// `size` bytes are filled.
void RandomBytes(unsigned char* into, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t count = getrandom(into + got, size - got, 0);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            throw std::runtime_error("cannot draw a player key: the kernel's random source failed");
        }
        got += static_cast<std::size_t>(count);
    }
}

}  // namespace

std::string PlayerKeys::NewKey() {
    std::array<unsigned char, kKeyBytes> bytes{};
    RandomBytes(bytes.data(), bytes.size());
    std::string key;
    key.reserve(kKeyLength);
    std::uint32_t buffer = 0;
    int bits = 0;
    for (const unsigned char byte : bytes) {
        // Bits already written stay above the low `bits` ones until they shift out; the 0x3f mask
        // hides them. The unread count runs 8, 10, 12, leaving 2, 4, 0 after each byte.
        buffer = (buffer << 8) | byte;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            key.push_back(kBase64Url[(buffer >> bits) & 0x3f]);
        }
    }
    // 32 bytes leave 4 bits here, shifted up by 2.
    key.push_back(kBase64Url[(buffer << (6 - bits)) & 0x3f]);
    return key;
}

bool PlayerKeys::IsKeyShape(std::string_view key) {
    // The length test also keeps key.back() below from reading an empty view.
    if (key.size() != kKeyLength || !std::all_of(key.begin(), key.end(), [](char c) {
            return kBase64Url.find(c) != std::string_view::npos;
        })) {
        return false;
    }
    // 256 bits fill 42 characters and 4 bits of the last; its 2 low bits are zero.
    return (kBase64Url.find(key.back()) & 0x3) == 0;
}

std::string PlayerKeys::Hash(std::string_view key) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    // Hashes the 43 characters, not the 32 bytes they encode.
    if (EVP_Digest(key.data(), key.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("cannot hash a player key: OpenSSL's SHA-256 failed");
    }
    constexpr std::string_view kHex = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        hex.push_back(kHex[digest[i] >> 4]);
        hex.push_back(kHex[digest[i] & 0xf]);
    }
    return hex;
}

}  // namespace server
