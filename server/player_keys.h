#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace server {

// The secret that a verified board's entry belongs to: drawn by the service, handed to the game
// once, and stored only as its hash, so a copy of the store lets no one raise an entry.
class PlayerKeys {
  public:
    static constexpr std::size_t kKeyLength = 43;

    // 32 bytes from getrandom in unpadded base64url. Throws std::runtime_error when the kernel's
    // random source fails.
    static std::string NewKey();
    // Whether `key` has the shape of a key: 43 base64url characters whose last carries no
    // leftover bits.
    static bool IsKeyShape(std::string_view key);
    // The SHA-256 of the key's text in 64 lower-case hex digits (OpenSSL's libcrypto).
    static std::string Hash(std::string_view key);
};

}  // namespace server
