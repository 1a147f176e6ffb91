#pragma once

#include <string>

namespace server {

// Who a client is, for limits kept per client: an IPv4 address as written (also when mapped into
// IPv6), or the first 64 bits of an IPv6 address, which is what one subscriber usually gets. And
// the network a client is in, for limits kept per network: an IPv4 /24, or an IPv6 /48, which is
// what one site usually gets.
class ClientAddress {
  public:
    // The key of the client at `address` (an address as inet_ntop writes it); the two kinds of key
    // never collide.
    static std::string Key(const std::string& address);
    // The key of the network of the client at `address`; never equal to any client's key, and
    // the same for every client of one network.
    static std::string NetworkKey(const std::string& address);
};

}  // namespace server
