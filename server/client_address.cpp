/*
 * Turns an address into the key for per-client limits; text that has no colon or does not parse as
 * IPv6 comes back unchanged.
 */
#include "server/client_address.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>

namespace server {

std::string ClientAddress::Key(const std::string& address) {
    std::array<unsigned char, 16> ipv6{};
    if (address.find(':') == std::string::npos ||
        inet_pton(AF_INET6, address.c_str(), &ipv6) != 1) {
        return address;
    }
    const bool mappedIpv4 =
        std::all_of(ipv6.begin(), ipv6.begin() + 10, [](auto b) { return b == 0; }) &&
        ipv6[10] == 0xff && ipv6[11] == 0xff;
    if (mappedIpv4) {
        return std::to_string(ipv6[12]) + "." + std::to_string(ipv6[13]) + "." +
               std::to_string(ipv6[14]) + "." + std::to_string(ipv6[15]);
    }
    // Eight raw bytes follow the prefix, so the key is 11 bytes long and may not be printable.
    return "v6:" + std::string(ipv6.begin(), ipv6.begin() + 8);
}

}  // namespace server
