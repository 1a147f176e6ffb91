#include "server/client_address.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace server {
namespace {

// A client is an IPv4 address or an IPv6 /64, its network an IPv4 /24 or an IPv6 /48; an IPv4
// address mapped into IPv6 is the same client as when written plainly.
TEST(ClientAddressTest, ClientsAndNetworksAreToldApartByTheirPrefixes) {
    const struct {
        const char* a;
        const char* b;
        bool sameClient;
        bool sameNetwork;
    } cases[] = {
        {"192.0.2.1", "192.0.2.1", true, true},
        {"192.0.2.1", "192.0.2.254", false, true},
        {"192.0.2.1", "192.0.3.1", false, false},
        {"192.0.2.7", "::ffff:192.0.2.7", true, true},
        {"::ffff:192.0.2.7", "192.0.2.200", false, true},
        {"2001:db8:1:2::1", "2001:db8:1:2:ffff:ffff:ffff:ffff", true, true},
        {"2001:db8:1:2::1", "2001:db8:1:3::1", false, true},
        {"2001:db8:1:2::1", "2001:db8:1:ff00::1", false, true},
        {"2001:db8:1:2::1", "2001:db8:2:2::1", false, false},
        {"::1", "::2", true, true},
        {"192.0.2.1", "c000:201::", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " and " + c.b);
        EXPECT_EQ(ClientAddress::Key(c.a) == ClientAddress::Key(c.b), c.sameClient);
        EXPECT_EQ(ClientAddress::NetworkKey(c.a) == ClientAddress::NetworkKey(c.b), c.sameNetwork);
    }
    // A network's key is never a client's, so the two can share one table.
    std::vector<std::string> keys;
    for (const auto& c : cases) {
        keys.insert(keys.end(), {ClientAddress::Key(c.a), ClientAddress::Key(c.b)});
    }
    for (const auto& c : cases) {
        for (const std::string& key : keys) {
            EXPECT_NE(ClientAddress::NetworkKey(c.a), key) << c.a;
        }
    }
}

}  // namespace
}  // namespace server
