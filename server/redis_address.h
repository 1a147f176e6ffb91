#pragma once

#include <string>
#include <string_view>

namespace server {

// Where a Redis server listens, read from "redis://HOST[:PORT][/DB]": HOST a name, an IPv4
// address or an IPv6 one in brackets; PORT 6379 when left out; DB 0 when left out (a "/" alone
// included).
struct RedisAddress {
    std::string host;
    int port = 6379;
    int db = 0;

    // Throws std::invalid_argument naming the address and what is wrong with it. An address
    // that carries credentials is refused without being quoted.
    static RedisAddress Parse(std::string_view url);

    // The address written out in full, as Parse reads it.
    std::string Url() const;
};

}  // namespace server
