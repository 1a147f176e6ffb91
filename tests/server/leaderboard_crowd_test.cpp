#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <string>

#include "server/leaderboard_server.h"
#include "soak/slow_clients.h"
#include "tests/server/leaderboard_test_support.h"

namespace server {
namespace {

// A crowd that holds the service's connections (slow clients sending a header byte every 3 s,
// idle ones that never send) keeps no one else waiting: a game's requests, each on a new
// connection, are all answered within a game's patience. `make soak` runs the same with 500
// slow and 2,000 idle clients and measures the latency.
TEST(LeaderboardCrowdTest, SlowAndIdleClientsKeepNoOneElseWaiting) {
    test::ScratchFolder scratch;
    LeaderboardServer service({.db = scratch.path / "leaderboard.sqlite3",
                               .uploadBurst = 1e9,
                               .uploadRate = 1e9,
                               .log = false});
    const LeaderboardServer::Board board = service.EnsureBoard();
    const int port = service.Start();
    soak::SlowClients crowd(port, {.slow = 50, .idle = 200});
    ASSERT_TRUE(crowd.AwaitConnected(std::chrono::seconds(10)))
        << crowd.Connected() << " of the crowd connected";

    const std::string targets[] = {"/health", "/lb/" + board.publicCode + "/pipe",
                                   "/lb/" + board.privateCode + "/add-pipe/Steady/"};
    for (int i = 0; i < 30; ++i) {
        const std::string target = targets[i % 3] + (i % 3 == 2 ? std::to_string(i) : "");
        httplib::Client client("127.0.0.1", port);
        client.set_connection_timeout(2, 0);
        client.set_read_timeout(2, 0);
        const httplib::Result reply = client.Get(target);
        ASSERT_TRUE(reply) << "request " << i << " was not answered in 2 s";
        EXPECT_EQ(reply->status, 200) << "request " << i;
    }
}

}  // namespace
}  // namespace server
