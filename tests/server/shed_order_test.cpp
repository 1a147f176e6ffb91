#include "server/shed_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace server {
namespace {

// The order kept the slow way: every network's members oldest first, and when each came to the
// number it holds; the next is the oldest member of the network holding the most, of those the
// one that came to that many last.
class SlowOrder {
  public:
    void File(const std::string& network, std::uint64_t connection) {
        members_[network].push_back(connection);
        reached_[network] = ++clock_;
    }
    void Unfile(const std::string& network, std::uint64_t connection) {
        std::vector<std::uint64_t>& members = members_[network];
        members.erase(std::find(members.begin(), members.end(), connection));
        reached_[network] = ++clock_;
        if (members.empty()) {
            members_.erase(network);
        }
    }
    std::optional<std::uint64_t> Next() const {
        const std::string* best = nullptr;
        for (const auto& [network, members] : members_) {
            if (best == nullptr || members.size() > members_.at(*best).size() ||
                (members.size() == members_.at(*best).size() &&
                 reached_.at(network) > reached_.at(*best))) {
                best = &network;
            }
        }
        return best == nullptr ? std::nullopt : std::optional(members_.at(*best).front());
    }

  private:
    std::map<std::string, std::vector<std::uint64_t>> members_;
    std::map<std::string, std::uint64_t> reached_;
    std::uint64_t clock_ = 0;
};

TEST(ShedOrderTest, TheNetworkHoldingTheMostGivesUpItsOldestFirst) {
    ShedOrder order;
    std::vector<ShedOrder::Place> places(7);
    EXPECT_EQ(order.Next(), std::nullopt);
    // Filed in this order: a lone client of network b first, a crowd of network a after.
    const std::pair<const char*, std::uint64_t> filed[] = {{"b", 1}, {"a", 2}, {"c", 3},
                                                           {"a", 4}, {"c", 5}, {"a", 6}};
    for (const auto& [network, connection] : filed) {
        order.File(places[connection], network, connection);
    }
    EXPECT_EQ(order.Size(), 6u);
    // Whoever is next goes, as the front lets them go: a first (the most), then as a and c hold
    // as many, the one that came to that many last; b's lone client, filed first, goes last.
    std::vector<std::uint64_t> gone;
    while (const std::optional<std::uint64_t> next = order.Next()) {
        gone.push_back(*next);
        order.Unfile(places[*next]);
        EXPECT_FALSE(places[*next].Filed());
    }
    EXPECT_EQ(gone, (std::vector<std::uint64_t>{2, 4, 3, 5, 6, 1}));
    EXPECT_EQ(order.Size(), 0u);

    // A connection taken out of the middle (its request began) leaves the rest in order, and
    // unfiling one that is nowhere does nothing.
    order.File(places[1], "a", 1);
    order.File(places[2], "a", 2);
    order.File(places[3], "b", 3);
    order.Unfile(places[1]);
    order.Unfile(places[1]);
    EXPECT_EQ(order.Next(), 2u);
    order.Unfile(places[2]);
    EXPECT_EQ(order.Next(), 3u);
    EXPECT_EQ(order.Size(), 1u);
}

// Thousands of filings and unfilings over a few networks, in a seeded random order, against the
// slow way: the counts the order keeps to answer at once never drift from the truth.
TEST(ShedOrderTest, AgreesWithTheSlowWayThroughAnyMixOfChanges) {
    constexpr std::uint64_t kConnections = 300;
    ShedOrder order;
    SlowOrder slow;
    std::vector<ShedOrder::Place> places(kConnections);
    std::vector<std::string> networkOf(kConnections);
    std::mt19937 random(7);
    for (int step = 0; step < 20000; ++step) {
        const std::uint64_t connection = random() % kConnections;
        if (places[connection].Filed()) {
            order.Unfile(places[connection]);
            slow.Unfile(networkOf[connection], connection);
        } else {
            // Skewed, so that some networks grow large and others stay small.
            const std::uint64_t spread = 1 + random() % 12;
            networkOf[connection] = "n" + std::to_string(random() % spread);
            order.File(places[connection], networkOf[connection], connection);
            slow.File(networkOf[connection], connection);
        }
        ASSERT_EQ(order.Next(), slow.Next()) << "step " << step;
    }
}

}  // namespace
}  // namespace server
