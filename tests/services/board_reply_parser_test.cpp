/*
 * Checks that BoardReplyParser, working in slices, gives the same board or the same error as
 * LeaderboardManager::ConvertData does in one call. Replies are built from generated players or
 * written by hand, and ParseInSlices calls Advance until it reports the end, then takes the
 * entries. Both ways must sort best first, keep the reply order of equal levels and name the same
 * bad line.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "services/board_reply_parser.h"
#include "services/leaderboard_manager.h"

namespace brimtol {
namespace {

using Board = std::vector<std::pair<std::string, int>>;

Board Entries(const std::vector<PlayerLeaderboardData>& data) {
    Board entries;
    for (const auto& entry : data) {
        entries.emplace_back(entry.Name(), entry.Level());
    }
    return entries;
}

// The reply parsed with every slice over at once: each Advance does the least it may.
struct Sliced {
    Board board;
    std::string error;
    int slices = 0;
};

// The deadline is the earliest possible time, so it has passed before each call. Entries are taken
// only after Advance returns true; a throw leaves the board empty and fills error instead.
Sliced ParseInSlices(const std::string& reply) {
    Sliced sliced;
    BoardReplyParser parser(reply);
    try {
        do {
            ++sliced.slices;
        } while (!parser.Advance(BoardReplyParser::Clock::time_point::min()));
        sliced.board = Entries(parser.TakeEntries());
    } catch (const std::invalid_argument& e) {
        sliced.error = e.what();
    }
    return sliced;
}

// Players P0, P1, ... with levels that repeat, so equal levels must keep their reply order.
Board ManyPlayers(int count) {
    Board players;
    for (int i = 0; i < count; ++i) {
        // Levels run from -10 to 39 and repeat every 50 players: P0 and P50 both have -10, P1 and
        // P51 both 9.
        players.emplace_back("P" + std::to_string(i), (i * 7919) % 50 - 10);
    }
    return players;
}

std::string Reply(const Board& board) {
    std::string reply;
    for (const auto& [name, level] : board) {
        reply += name + "|" + std::to_string(level) + "|1766400000\n";
    }
    return reply;
}

// The stable sort keeps equal levels in reply order, which makes it the reference for the parser's
// own sorting.
Board BestFirst(Board board) {
    std::stable_sort(board.begin(), board.end(),
                     [](const auto& x, const auto& y) { return x.second > y.second; });
    return board;
}

TEST(BoardReplyParserTest, ParsingInSlicesGivesTheListOfAParseAtOnce) {
    const Board players = ManyPlayers(5000);
    const std::string big = Reply(players);
    const Sliced sliced = ParseInSlices(big);
    EXPECT_GT(sliced.slices, 100) << "a slice stops once its time is up";
    EXPECT_EQ(sliced.board, BestFirst(players));
    EXPECT_EQ(Entries(LeaderboardManager::ConvertData(big)), BestFirst(players));

    // Edge cases: nothing at all, blank lines, spaces and signs around levels, an empty name, a
    // missing final newline and a name of 300,000 bytes.
    for (const std::string& reply : {
             std::string(""),
             std::string("\n\n"),
             std::string("Ann| +5 |t\nBob|-3\r\nCid|  -0  \n|7"),
             std::string(300000, 'n') + "|2\nBo|3",
         }) {
        EXPECT_EQ(ParseInSlices(reply).board, Entries(LeaderboardManager::ConvertData(reply)));
    }
}

// Blank lines count: after 3000 good lines and two empty ones, the bad line is number 3003. Its
// level is one above the largest int.
TEST(BoardReplyParserTest, ABadLineAnywhereAbandonsTheReplyNamingTheLine) {
    const std::string good = Reply(ManyPlayers(3000));
    for (const auto& [reply, line] : std::vector<std::pair<std::string, int>>{
             {"Ann|five\n" + good, 1},
             {good + "Ann\n", 3001},
             {good + "\n\nAnn|2147483648", 3003},
         }) {
        const std::string expected = "reply line " + std::to_string(line) + " has no valid level";
        EXPECT_EQ(ParseInSlices(reply).error, expected);
        try {
            LeaderboardManager::ConvertData(reply);
            // Reached only if ConvertData did not throw.
            ADD_FAILURE() << "accepted; expected: " << expected;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), expected);
        }
    }
}

}  // namespace
}  // namespace brimtol
