#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "server/leaderboard_server.h"
#include "tests/server/leaderboard_test_support.h"
#include "tests/server/test_store.h"

namespace server {
namespace {

using namespace std::chrono_literals;
using test::AnswerWithin;
using test::Get;
using test::Rows;

// Two services on one redis-server of their own, as a load balancer would spread clients over
// them. Failure messages never show a code.
class TwoInstancesTest : public ::testing::Test {
  protected:
    TwoInstancesTest() : store(test::StoreKind::Redis) {
        LeaderboardServer::Options options = store.Options();
        options.uploadBurst = 1e9;
        options.uploadRate = 1e9;
        // The board is there before the second starts, as create-board comes before serving.
        instances[0] = std::make_unique<LeaderboardServer>(options);
        board = instances[0]->EnsureBoard();
        instances[1] = std::make_unique<LeaderboardServer>(options);
        for (std::size_t i = 0; i < instances.size(); ++i) {
            ports[i] = instances[i]->Start();
        }
    }

    int Upload(int instance, const LeaderboardServer::Board& to, const std::string& entry) {
        return Get(ports[instance], "/lb/" + to.privateCode + "/add-pipe/" + entry).status;
    }
    test::Reply Download(int instance, const LeaderboardServer::Board& from) {
        return Get(ports[instance], "/lb/" + from.publicCode + "/pipe");
    }

    test::TestStore store;
    std::array<std::unique_ptr<LeaderboardServer>, 2> instances;
    std::array<int, 2> ports{};
    LeaderboardServer::Board board;
};

TEST_F(TwoInstancesTest, AnswerOneBoardAlike) {
    const struct {
        int instance;
        std::string entry;
    } uploads[] = {{0, "Ann/5"}, {1, "Bob/7"}, {1, "Ann/9"}, {0, "Bob/3"}, {0, "Cy/7"}};
    for (const auto& upload : uploads) {
        ASSERT_EQ(Upload(upload.instance, board, upload.entry), 200) << upload.entry;
    }
    const test::Reply first = Download(0, board);
    ASSERT_EQ(first.status, 200);
    EXPECT_EQ(Download(1, board).body, first.body);
    std::vector<std::string> listed;
    for (const auto& row : Rows(first.body)) {
        listed.push_back(row.at(0) + "/" + row.at(1));
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"Ann/9", "Bob/7", "Cy/7"}));

    // A board one instance makes after the other started is served by both.
    const LeaderboardServer::Board second = instances[0]->CreateBoard();
    EXPECT_EQ(AnswerWithin(2s, ports[1], "/lb/" + second.privateCode + "/add-pipe/Dee/2", 200),
              200);
    EXPECT_EQ(Download(0, second).body, Download(1, second).body);
}

// The codes one instance replaces are refused by the other at once; its new ones work soon.
TEST_F(TwoInstancesTest, CodesReplacedOnOneAreRefusedByTheOtherAtOnce) {
    ASSERT_EQ(Upload(1, board, "Ann/5"), 200);
    ASSERT_EQ(Download(1, board).status, 200);
    const std::optional<LeaderboardServer::Board> fresh = instances[0]->RotateBoard(std::nullopt);
    ASSERT_TRUE(fresh.has_value());
    EXPECT_EQ(Upload(1, board, "Eve/9"), 404);
    EXPECT_EQ(Download(1, board).status, 404);
    EXPECT_EQ(AnswerWithin(2s, ports[1], "/lb/" + fresh->publicCode + "/pipe", 200), 200);
    EXPECT_EQ(Upload(1, *fresh, "Bob/7"), 200);
    EXPECT_EQ(Rows(Download(0, *fresh).body).size(), 2u) << "entries were lost or Eve got in";
}

// Uploads of one name race on both instances, each thread raising its own levels: whatever the
// interleaving, the best level of all is the one kept.
TEST_F(TwoInstancesTest, ConcurrentUploadsOfOneNameKeepTheBest) {
    constexpr int kThreads = 8;
    constexpr int kLevelsEach = 40;
    std::vector<std::thread> threads;
    std::vector<int> refused(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Interleaved ascending levels, so the highest ones of all threads land together.
            for (int i = 0; i < kLevelsEach; ++i) {
                refused[t] +=
                    Upload(t % 2, board, "Same/" + std::to_string(i * kThreads + t)) != 200;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(refused, std::vector<int>(kThreads, 0));
    for (int instance = 0; instance < 2; ++instance) {
        const auto rows = Rows(Download(instance, board).body);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].at(1), std::to_string(kThreads * kLevelsEach - 1));
    }
}

}  // namespace
}  // namespace server
