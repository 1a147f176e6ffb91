#include "server/client_address.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <optional>

namespace server {

namespace {

using Ipv6 = std::array<unsigned char, 16>;

std::optional<Ipv6> ParseIpv6(const std::string& address) {
    Ipv6 ipv6{};
    if (address.find(':') == std::string::npos ||
        inet_pton(AF_INET6, address.c_str(), &ipv6) != 1) {
        return std::nullopt;
    }
    return ipv6;
}

bool MappedIpv4(const Ipv6& ipv6) {
    return std::all_of(ipv6.begin(), ipv6.begin() + 10, [](auto b) { return b == 0; }) &&
           ipv6[10] == 0xff && ipv6[11] == 0xff;
}

std::string Dotted(const unsigned char* bytes, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += (i > 0 ? "." : "") + std::to_string(bytes[i]);
    }
    return text;
}

}  // namespace

std::string ClientAddress::Key(const std::string& address) {
    const std::optional<Ipv6> ipv6 = ParseIpv6(address);
    if (!ipv6) {
        return address;
    }
    if (MappedIpv4(*ipv6)) {
        return Dotted(ipv6->data() + 12, 4);
    }
    // The first 8 raw bytes are the /64 prefix, so addresses that differ only in the lower half
    // share a key; the key is binary, not printable text.
    return "v6:" + std::string(ipv6->begin(), ipv6->begin() + 8);
}

std::string ClientAddress::NetworkKey(const std::string& address) {
    const std::optional<Ipv6> ipv6 = ParseIpv6(address);
    if (ipv6) {
        return MappedIpv4(*ipv6) ? Dotted(ipv6->data() + 12, 3) + ".0/24"
                                 : "v6/48:" + std::string(ipv6->begin(), ipv6->begin() + 6);
    }
    in_addr ipv4{};
    if (inet_pton(AF_INET, address.c_str(), &ipv4) == 1) {
        return Dotted(reinterpret_cast<const unsigned char*>(&ipv4), 3) + ".0/24";
    }
    return "network of " + address;
}

}  // namespace server
