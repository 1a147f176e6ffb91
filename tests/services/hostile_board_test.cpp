/*
 * Scripts a reply for HostileBoardService, points the world's leaderboard client at it and steps
 * the world until a log line, a callback or the board's rows appear. Failed downloads must log one
 * error and make no callback; a reply within the limits must arrive whole, in one callback. The
 * service only refers to its reply, so each test creates the reply first. Where the log is
 * checked, the capture starts before the download so that no line is missed.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "leaderboard_world.h"
#include "soak/hostile_board_service.h"

// The game's leaderboard client against a service that means it harm: replies longer than any
// board, cut off halfway, a byte at a time, a name of a megabyte. The connectivity probe still
// asks the world's real service; only the board comes from the hostile one.

namespace brimtol::test {
namespace {

using soak::HostileBoardService;
using Board = std::vector<std::pair<std::string, int>>;
constexpr std::size_t kMiB = 1024 * 1024;

// Downloads the board through the world's client and counts what comes back.
struct Download {
    // A count rather than a flag, so that a second callback is noticed as well as a missing one.
    int callbacks = 0;
    Board board;
};

// The callback shares ownership of the result, so a late call still writes to live memory.
std::shared_ptr<Download> StartDownload(LeaderboardWorld& world) {
    auto download = std::make_shared<Download>();
    world.client().GetPlayerLeaderboardData([download](std::vector<PlayerLeaderboardData> data) {
        ++download->callbacks;
        for (const PlayerLeaderboardData& entry : data) {
            download->board.emplace_back(entry.Name(), entry.Level());
        }
    });
    return download;
}

// The expected board, parsed in one call rather than across frames.
Board Converted(const std::string& reply) {
    Board board;
    for (const PlayerLeaderboardData& entry : LeaderboardManager::ConvertData(reply)) {
        board.emplace_back(entry.Name(), entry.Level());
    }
    return board;
}

// The limit must hold however the size shows itself: a stated length one byte over, a 2 MiB stream
// of 64 KiB chunks with no stated length, and a stated 50 MiB of which only 2 MiB is there to
// send.
TEST(HostileBoardTest, ABoardReplyOverOneMebibyteFailsAsAFailedDownloadDoes) {
    const std::string lines = HostileBoardService::BoardLines(2 * kMiB);
    const struct {
        const char* what;
        HostileBoardService::Reply reply;
    } cases[] = {
        {"its length says so",
         {.head = HostileBoardService::Head(kMiB + 1), .body = lines.substr(0, kMiB + 1)}},
        {"no length, streamed",
         {.head = HostileBoardService::Head(std::nullopt), .body = lines, .chunk = 65536}},
        {"a length of 50 MiB", {.head = HostileBoardService::Head(50 * kMiB), .body = lines}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The handler returns a reference into the table, which outlives this service.
        HostileBoardService hostile(
            [&](const std::string&) -> const HostileBoardService::Reply& { return c.reply; });
        LeaderboardWorld world;
        world.client().leaderboardServiceUrl = hostile.Url();
        // Created after the world, so lines logged while that was being set up are not counted.
        const engine::LogCapture log;
        const auto download = StartDownload(world);
        ASSERT_TRUE(world.Await([&] { return !log.Lines().empty(); }));
        // Gives a second error or a late callback time to turn up before the exact checks below.
        world.Settle(100ms);
        EXPECT_EQ(log.Lines(),
                  (std::vector<std::string>{"Error downloading: reply larger than 1 MiB"}));
        EXPECT_EQ(download->callbacks, 0);
    }
}

TEST(HostileBoardTest, AReplyOfOneMebibyteIsParsedAcrossFramesIntoOneCallback) {
    // Some 60,000 lines, far more than one frame's slice of parsing.
    const std::string body = HostileBoardService::BoardLines(kMiB);
    // The test is about the limit itself: exactly 1 MiB is still accepted, while one byte more
    // fails in the test above. A shorter body would prove nothing.
    ASSERT_EQ(body.size(), kMiB);
    const HostileBoardService::Reply reply{.head = HostileBoardService::Head(body.size()),
                                           .body = body};
    HostileBoardService hostile(
        [&](const std::string&) -> const HostileBoardService::Reply& { return reply; });
    LeaderboardWorld world;
    world.client().leaderboardServiceUrl = hostile.Url();
    const auto download = StartDownload(world);
    ASSERT_TRUE(world.Await([&] { return download->callbacks > 0; }));
    world.Settle(100ms);
    // The wait above ends at the first callback; after the extra time there must still be only
    // one.
    EXPECT_EQ(download->callbacks, 1);
    EXPECT_EQ(download->board, Converted(body));
}

TEST(HostileBoardTest, AReplyCutOffHalfwayFailsAsAFailedDownloadDoes) {
    const std::string body = HostileBoardService::BoardLines(1000);
    // The head promises the whole body, but the connection closes after 500 bytes, so the client
    // can tell that the rest is missing.
    const HostileBoardService::Reply reply{
        .head = HostileBoardService::Head(body.size()), .body = body, .closeAfter = 500};
    HostileBoardService hostile(
        [&](const std::string&) -> const HostileBoardService::Reply& { return reply; });
    LeaderboardWorld world;
    world.client().leaderboardServiceUrl = hostile.Url();
    const engine::LogCapture log;
    const auto download = StartDownload(world);
    ASSERT_TRUE(world.Await([&] { return !log.Lines().empty(); }));
    world.Settle(100ms);
    // The text after the prefix is libcurl's own message for a transfer that ended short of its
    // stated length.
    EXPECT_EQ(log.Lines(),
              (std::vector<std::string>{"Error downloading: Transferred a partial file"}));
    EXPECT_EQ(download->callbacks, 0);
}

TEST(HostileBoardTest, ABoardTricklingInAByteAtATimeHoldsUpNoFrame) {
    const std::string body = HostileBoardService::BoardLines(4096);
    const HostileBoardService::Reply reply{
        .head = HostileBoardService::Head(body.size()), .body = body, .metered = true};
    HostileBoardService hostile(
        [&](const std::string&) -> const HostileBoardService::Reply& { return reply; });
    LeaderboardWorld world;
    // The total limit is the shorter one, so it is what ends this download, and its 1 s appears in
    // the expected message.
    world.UseHttp({.connectLimit = 5s, .totalLimit = 1s});
    world.client().leaderboardServiceUrl = hostile.Url();
    const engine::LogCapture log;
    const auto download = StartDownload(world);
    // Frames are counted only once the reply has begun; otherwise some would pass while the client
    // was still connecting.
    ASSERT_TRUE(world.Await([&] { return hostile.RepliesStarted() == 1; }));
    // A byte is let out only after each frame: a frame that waited for the network would wait
    // for a byte that never comes, and the byte would go out starved a second later.
    for (int frame = 0; frame < 200; ++frame) {
        world.Step();
        hostile.Allow(1);
    }
    EXPECT_EQ(hostile.Starved(), 0u);
    // 200 frames allow one byte each, so at most 200 of the body's bytes can be out and the
    // download cannot have finished.
    EXPECT_LE(hostile.BodyBytesSent(), 200u);
    EXPECT_EQ(download->callbacks, 0);
    // No further bytes are allowed from here on, so only the time limit can end the wait.
    ASSERT_TRUE(world.Await([&] { return !log.Lines().empty(); }));
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Error downloading: timed out after 1 s"}));
    EXPECT_EQ(download->callbacks, 0);
}

TEST(HostileBoardTest, AMegabyteNameIsLaidOutOnlyAsFarAsItsRowShowsIt) {
    // The rest of the body takes 31 bytes, so the reply stays 69 bytes below 1 MiB and is not
    // refused for its size.
    const std::string name(kMiB - 100, 'W');
    const std::string body = name + "|9|1766400000\nBob|3|1766400000\n";
    const HostileBoardService::Reply reply{.head = HostileBoardService::Head(body.size()),
                                           .body = body};
    HostileBoardService hostile(
        [&](const std::string&) -> const HostileBoardService::Reply& { return reply; });
    LeaderboardWorld world;
    world.client().leaderboardServiceUrl = hostile.Url();
    // The saved name marks which row is the player's own, so OwnLine below must show Bob's.
    world.store().SetString("BRIMTOL_SAVED_USER_NAME", "Bob");
    world.Open();
    ASSERT_TRUE(world.Await([&] { return world.ShownRows().size() == 2; }));
    EXPECT_EQ(world.ShownTexts(), (Rows{{"1. " + name, "Level: 9"}, {"2. Bob", "Level: 3"}}));
    EXPECT_EQ(world.OwnLine(), (Line{"2. Bob", "Level: 3"}));
    const engine::Text& shown = *world.ShownRows()[0]->usernameTxt;
    // The text keeps the whole name, as the row check above shows, but fewer than 100 of its
    // million characters may become glyphs.
    EXPECT_LT(shown.Layout().Glyphs().size(), 100u);
}

}  // namespace
}  // namespace brimtol::test
