/*
 * Checks how a Redis store address is read into host, port and database number, and how a bad one
 * is refused. Good addresses are parsed, written out and parsed again; bad ones must throw
 * std::invalid_argument with a message fit to show an operator.
 */
#include "server/redis_address.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace server {
namespace {

TEST(RedisAddressTest, ReadsHostPortAndDatabase) {
    const struct {
        std::string url;
        std::string host;
        int port;
        int db;
    } cases[] = {
        {"redis://127.0.0.1:6380/2", "127.0.0.1", 6380, 2},
        {"redis://cache.internal", "cache.internal", 6379, 0},
        {"redis://cache.internal/", "cache.internal", 6379, 0},
        {"redis://h/15", "h", 6379, 15},
        {"redis://[::1]:7000", "::1", 7000, 0},
        {"redis://[fd00::5]/1", "fd00::5", 6379, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const RedisAddress address = RedisAddress::Parse(c.url);
        EXPECT_EQ(address.host, c.host);
        EXPECT_EQ(address.port, c.port);
        EXPECT_EQ(address.db, c.db);
        // Written out in full, it reads back the same.
        const RedisAddress again = RedisAddress::Parse(address.Url());
        EXPECT_EQ(again.host, c.host);
        EXPECT_EQ(again.port, c.port);
        EXPECT_EQ(again.db, c.db);
    }
}

TEST(RedisAddressTest, RefusesWhatIsNoRedisAddressNamingIt) {
    const std::string refused[] = {
        "",
        "http://h:6379",
        "rediss://h",
        "redis://",
        "redis://:6379",
        "redis://h:",
        "redis://h:0",
        "redis://h:65536",
        "redis://h:x",
        "redis://h:-1",
        "redis://h/x",
        "redis://h/-1",
        "redis://h:1/2/3",
        "redis://[::1",
        "redis://[::1]x",
    };
    for (const std::string& url : refused) {
        try {
            RedisAddress::Parse(url);
            ADD_FAILURE() << url << " was read";
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string(error.what()).find("store " + url + ":"), std::string::npos)
                << error.what();
        }
    }
}

TEST(RedisAddressTest, CredentialsAreRefusedWithoutBeingRepeated) {
    for (const std::string url : {"redis://:s3cret@h", "redis://user:s3cret@h:6379/1"}) {
        try {
            RedisAddress::Parse(url);
            // Leaves the address out of the failure text, unlike the test above, because it holds
            // a password.
            ADD_FAILURE() << "an address with a password was read";
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(std::string(error.what()).find("s3cret"), std::string::npos);
            EXPECT_NE(std::string(error.what()).find("credentials"), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace server
