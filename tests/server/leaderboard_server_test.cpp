#include "server/leaderboard_server.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server/board_codes.h"
#include "server/board_file_error.h"
#include "server/leaderboard_store.h"
#include "server/player_keys.h"
#include "server/unsafe_store.h"
#include "tests/engine/platform/faulty_vfs.h"
#include "tests/server/leaderboard_test_support.h"
#include "tests/server/raw_connection.h"
#include "tests/server/test_store.h"

namespace server {
namespace {

using test::Get;
using test::Reply;
using test::Rows;
using test::StoreKind;

// A service on 127.0.0.1 with a free port and a fresh store: a SQLite file in a scratch folder
// or a redis-server of its own. Failure messages never show a code, not even of these throwaway
// boards.
class ServiceFixture : public ::testing::Test {
  protected:
    explicit ServiceFixture(StoreKind kind) : store(kind) {}

    // Also restarts: the store outlives the service, so a second call finds the boards and entries
    // of the first. Callers reset the service beforehand, because the assignment below would
    // destroy the old one only after the new one was constructed on the same store. The default
    // burst of 1000 leaves room for the busiest test here, which sends 320 uploads.
    void StartService(double uploadBurst = 1000, double uploadRate = 1000) {
        LeaderboardServer::Options options = store.Options();
        options.uploadBurst = uploadBurst;
        options.uploadRate = uploadRate;
        service = std::make_unique<LeaderboardServer>(options);
        board = service->EnsureBoard();
        // The port is chosen anew on each start, so the helpers read it from the field at every
        // call.
        port = service->Start();
    }
    void SetUp() override { StartService(); }

    std::filesystem::path Db() const { return store.Db(); }
    // Name and level go into the path as they are. The caller does the percent-encoding, and can
    // thereby send malformed escapes or empty parts on purpose.
    Reply Upload(const std::string& name, const std::string& level,
                 const LeaderboardServer::Board& to) {
        return Get(port, "/lb/" + to.privateCode + "/add-pipe/" + name + "/" + level);
    }
    Reply Upload(const std::string& name, const std::string& level) {
        return Upload(name, level, board);
    }
    Reply Download(const LeaderboardServer::Board& from) {
        return Get(port, "/lb/" + from.publicCode + "/pipe");
    }
    Reply Download() { return Download(board); }
    // Name and level of every row, in reply order.
    std::vector<std::pair<std::string, std::string>> Listed() {
        std::vector<std::pair<std::string, std::string>> entries;
        for (const auto& row : Rows(Download().body)) {
            // at() throws on a row with too few fields, which fails the test instead of reading
            // past the end.
            entries.emplace_back(row.at(0), row.at(1));
        }
        return entries;
    }

    // Declared before the service, so destroyed after it: the service lets go of its file or redis
    // connection before the store is taken down. The reference below also needs the store to be
    // constructed first.
    test::TestStore store;
    const std::filesystem::path& scratch = store.scratch.path;
    std::unique_ptr<LeaderboardServer> service;
    LeaderboardServer::Board board;
    int port = 0;
};

// What the service promises on either store.
class LeaderboardServerTest : public ServiceFixture,
                              public ::testing::WithParamInterface<StoreKind> {
  protected:
    // GetParam is static and googletest sets the parameter before it builds the fixture, so it can
    // be used here although the WithParamInterface base is not constructed yet.
    LeaderboardServerTest() : ServiceFixture(GetParam()) {}
};

// Runs every TEST_P of the suite twice, once per store; StoreKindName supplies the ending that
// tells the two runs apart in the test names.
INSTANTIATE_TEST_SUITE_P(BothStores, LeaderboardServerTest,
                         ::testing::Values(StoreKind::Sqlite, StoreKind::Redis),
                         test::StoreKindName);

// What the service does with its SQLite file.
class SqliteBoardFileTest : public ServiceFixture {
  protected:
    SqliteBoardFileTest() : ServiceFixture(StoreKind::Sqlite) {}
};

using Entries = std::vector<std::pair<std::string, std::string>>;

TEST_P(LeaderboardServerTest, UploadsAreListedBestFirstThenEarliest) {
    // Taken in whole seconds, like the times in the reply, so an upload within this same second
    // still passes the lower bound.
    const std::time_t before = std::time(nullptr);
    // Amy is stored first but reaches 5 after Zed; Dan ends at the bottom with a negative level.
    for (const auto& [name, level] :
         Entries{{"Amy", "3"}, {"Zed", "5"}, {"Dan", "-4"}, {"Bob", "12"}, {"Amy", "5"}}) {
        ASSERT_EQ(Upload(name, level).status, 200) << name;
        // Distinct upload times, so the order of equal levels is decided by time alone.
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    const Reply reply = Download();
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.contentType, "text/plain; charset=utf-8");
    // Amy's time is that of reaching 5, not of her first upload. Zed got there one step earlier
    // and so stands above her, though Amy was stored first and sorts first by name.
    EXPECT_EQ(Listed(), (Entries{{"Bob", "12"}, {"Zed", "5"}, {"Amy", "5"}, {"Dan", "-4"}}));
    for (const auto& row : Rows(reply.body)) {
        ASSERT_EQ(row.size(), 3u);
        const long long uploaded = std::stoll(row[2]);
        EXPECT_GE(uploaded, before);
        EXPECT_LE(uploaded, std::time(nullptr));
    }
    EXPECT_TRUE(reply.body.ends_with('\n'));
}

// Equal levels list the earliest to reach them first, then names byte for byte (shorter first,
// capitals before small letters), the same on either store.
TEST_P(LeaderboardServerTest, EqualLevelsListTheEarliestFirstThenByName) {
    // A second handle on the store the service is using. Uploads over HTTP get their time from the
    // service, while here the test sets it and can make times exactly equal.
    const std::unique_ptr<BoardStore> direct = store.Open();
    // The fresh store holds just the board that StartService made, so the first one is the right
    // one.
    const std::int64_t id = direct->Boards().front().id;
    // The last field is the time in milliseconds. The rows are given out of order, so the expected
    // list cannot come from the order of insertion. The five names at 2'000 differ by bytes alone:
    // "Amy" is a prefix of "Amy Lee", then B (0x42), b (0x62) and 0xc3. "low" has the earliest
    // time of all and still comes last, as the level counts first.
    const std::vector<server::Upload> uploads = {
        {id, "late", 7, 3'000},  {id, "b", 7, 2'000},       {id, "\xc3\xa9", 7, 2'000},
        {id, "B", 7, 2'000},     {id, "Amy Lee", 7, 2'000}, {id, "Amy", 7, 2'000},
        {id, "first", 7, 1'000}, {id, "top", 8, 9'000},     {id, "low", -7, 0},
    };
    direct->AddUploads(uploads);
    EXPECT_EQ(Listed(), (Entries{{"top", "8"},
                                 {"first", "7"},
                                 {"Amy", "7"},
                                 {"Amy Lee", "7"},
                                 {"B", "7"},
                                 {"b", "7"},
                                 {"\xc3\xa9", "7"},
                                 {"late", "7"},
                                 {"low", "-7"}}));
    // Row 1 is "first", stored at 1'000 ms and listed as 1 s.
    EXPECT_EQ(Rows(Download().body).at(1).at(2), "1") << "the time first reached, in seconds";
}

// Each step uploads a level and names the one that must be listed afterwards. After 10, a 5
// changes nothing, an equal 10 adds no second row, 12 replaces it, and -3 is ignored. The refused
// raises still answer 200, since a lower level is no error.
TEST_P(LeaderboardServerTest, KeepsTheHigherLevelOfAName) {
    const struct {
        std::string level;
        std::string kept;
    } steps[] = {{"10", "10"}, {"5", "10"}, {"10", "10"}, {"12", "12"}, {"-3", "12"}};
    for (const auto& step : steps) {
        ASSERT_EQ(Upload("Ann", step.level).status, 200);
        EXPECT_EQ(Listed(), (Entries{{"Ann", step.kept}})) << "after " << step.level;
    }
    // Names are compared byte for byte: another case is another player.
    ASSERT_EQ(Upload("ann", "1").status, 200);
    EXPECT_EQ(Listed(), (Entries{{"Ann", "12"}, {"ann", "1"}}));
}

// Each name is sent with a level of its own, which ties the stored name to the request it came
// from: the first, "Ann+Lee", goes out with 1 and must come back as "Ann Lee" with 1. The 32
// letters are the longest name taken; the next test has 33 refused.
TEST_P(LeaderboardServerTest, NamesArePercentDecoded) {
    const struct {
        std::string sent;
        std::string stored;
    } cases[] = {
        {"Ann+Lee", "Ann Lee"},
        {"Bo%20Ma", "Bo Ma"},
        {"%C3%A9l%C3%A8ve", "\xc3\xa9l\xc3\xa8ve"},
        {"%e5%90%8d%e5%89%8d", "\xe5\x90\x8d\xe5\x89\x8d"},
        {"%F0%9F%8E%B1", "\xf0\x9f\x8e\xb1"},
        {"A%2FB", "A/B"},  // an encoded "/" stays inside the name
        {"100%25", "100%"},
        {"Ann.Lee_(~*)-", "Ann.Lee_(~*)-"},
        {std::string(32, 'x'), std::string(32, 'x')},
    };
    // Maps make the comparison independent of list order, which is highest level first and so the
    // reverse of sending. Two names decoded to the same bytes would leave a map short and fail the
    // test.
    std::map<std::string, std::string> expected;
    int level = 0;
    for (const auto& c : cases) {
        ++level;
        ASSERT_EQ(Upload(c.sent, std::to_string(level)).status, 200) << c.sent;
        expected[c.stored] = std::to_string(level);
    }
    std::map<std::string, std::string> stored;
    for (const auto& [name, storedLevel] : Listed()) {
        stored[name] = storedLevel;
    }
    EXPECT_EQ(stored, expected);
}

// Every name case sends 9, above Ann's 5, so a name wrongly cut or trimmed to "Ann" would show as
// a raised level. The malformed UTF-8 covers a missing continuation byte (C3 28), an overlong form
// (C0 AF), a surrogate (ED A0 80) and a value above U+10FFFF (F4 90 80 80). The two long levels
// lie one step outside the range of a 32-bit int.
TEST_P(LeaderboardServerTest, RefusedUploadsAnswer400AndChangeNothing) {
    ASSERT_EQ(Upload("Ann", "5").status, 200);
    const std::string before = Download().body;
    const struct {
        std::string name;
        std::string level;
        std::string field;
    } cases[] = {
        {"", "9", "name"},
        {std::string(33, 'a'), "9", "name"},
        {std::string(12, 'a') + "%C3%A9%C3%A9%C3%A9%C3%A9%C3%A9%C3%A9%C3%A9%C3%A9%C3%A9%C3%A9x",
         "9", "name"},  // 33 bytes in 23 characters
        {"a|b", "9", "name"},
        {"a%7Cb", "9", "name"},
        {"a%0Ab", "9", "name"},
        {"a%0Db", "9", "name"},
        {"a%09b", "9", "name"},
        {"a%00", "9", "name"},
        {"a%7F", "9", "name"},
        {"a%C2%85", "9", "name"},  // NEL, a C1 control
        {"%C3%28", "9", "name"},
        {"%C0%AF", "9", "name"},
        {"%ED%A0%80", "9", "name"},
        {"%F4%90%80%80", "9", "name"},
        {"Ann+", "9", "name"},  // passes for "Ann"
        {"+Ann", "9", "name"},
        {"+", "9", "name"},
        {"%20%20", "9", "name"},
        {"Ann%E2%80%AE", "9", "name"},  // U+202E right-to-left override
        {"Ann%E2%81%A6", "9", "name"},  // U+2066 left-to-right isolate
        {"An%E2%80%8Bn", "9", "name"},  // U+200B zero width space
        {"%EF%BB%BFAnn", "9", "name"},  // U+FEFF byte-order mark
        {"Ann%C2%A0", "9", "name"},     // U+00A0 no-break space
        {"Ann%", "9", "name"},
        {"Ann%zz", "9", "name"},
        {"Ann", "2147483648", "level"},
        {"Ann", "-2147483649", "level"},
        {"Ann", "1.5", "level"},
        {"Ann", "abc", "level"},
        {"Ann", "", "level"},
        {"Ann", "+9", "level"},
        {"Ann", "%209", "level"},
        {"Ann", "9%00", "level"},
    };
    for (const auto& c : cases) {
        const Reply reply = Upload(c.name, c.level);
        EXPECT_EQ(reply.status, 400) << c.name << " / " << c.level;
        // The body begins with the part that was refused, so a case turned down for the wrong
        // reason fails too.
        EXPECT_TRUE(reply.body.starts_with(c.field)) << c.name << " / " << c.level;
    }
    // Compares the whole body, times included, so a rewrite of Ann's row with the same level would
    // be noticed as soon as its second differs.
    EXPECT_EQ(Download().body, before);
}

// Wrong codes, codes used for the other purpose and malformed paths must look alike from outside.
// A reply that differed would tell a near miss from nonsense, or show that a code exists but
// serves the other direction.
TEST_P(LeaderboardServerTest, UnknownCodesAnswerOneAndTheSame404) {
    ASSERT_EQ(Upload("Ann", "5").status, 200);
    const std::string before = Download().body;
    std::string nearPrivate = board.privateCode;
    // Changes one character and keeps the length; the condition makes sure the new character
    // differs from the old one. The public code gets the same treatment at its front.
    nearPrivate.back() = nearPrivate.back() == 'a' ? 'b' : 'a';
    std::string nearPublic = board.publicCode;
    nearPublic.front() = nearPublic.front() == '0' ? '1' : '0';
    const std::vector<std::string> targets = {
        "/lb/" + std::string(44, 'A') + "/add-pipe/Ann/9",
        "/lb/" + nearPrivate + "/add-pipe/Ann/9",
        "/lb/" + board.privateCode.substr(0, 43) + "/add-pipe/Ann/9",
        "/lb/" + board.publicCode + "/add-pipe/Ann/9",  // the read code cannot write
        "/lb//add-pipe/Ann/9",
        "/lb/" + std::string(24, 'f') + "/pipe",
        "/lb/" + nearPublic + "/pipe",
        "/lb/" + board.privateCode + "/pipe",  // the write code cannot read
        "/lb//pipe",
        "/lb/" + board.publicCode + "/pipe/",
        "/lb/" + board.privateCode + "/add-pipe/Ann",
        "/nothing-here",
    };
    // The reply to a code of the right length but made of one letter is the yardstick for all the
    // others.
    const Reply first = Get(port, targets.front());
    EXPECT_EQ(first.status, 404);
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const Reply reply = Get(port, targets[i]);
        // Failures name the index alone, because some targets contain working codes.
        EXPECT_EQ(reply.status, first.status) << "target " << i;
        EXPECT_EQ(reply.body, first.body) << "target " << i;
        EXPECT_EQ(reply.contentType, first.contentType) << "target " << i;
    }
    EXPECT_EQ(Download().body, before);
}

TEST_P(LeaderboardServerTest, EachBoardHasItsOwnCodesAndRows) {
    const LeaderboardServer::Board second = service->CreateBoard();
    // Compared inside EXPECT_TRUE, since EXPECT_NE would print both codes on failure.
    EXPECT_TRUE(second.privateCode != board.privateCode) << "two boards share a code";
    EXPECT_TRUE(second.publicCode != board.publicCode) << "two boards share a code";
    ASSERT_EQ(Upload("Ann", "5", board).status, 200);
    ASSERT_EQ(Upload("Bob", "7", second).status, 200);
    EXPECT_EQ(Rows(Download(board).body).size(), 1u);
    EXPECT_EQ(Rows(Download(second).body).at(0).at(0), "Bob");

    // After a restart the first board is still the one handed out, and both still answer.
    service.reset();
    // Sets board and port again from the restarted service, while "second" keeps the codes handed
    // out before the restart.
    StartService();
    EXPECT_TRUE(service->EnsureBoard().privateCode == board.privateCode) << "another board";
    EXPECT_TRUE(service->EnsureBoard().publicCode == board.publicCode) << "another board";
    // Finding Ann here, and not Bob, shows that the restarted service handed out the first board
    // again.
    EXPECT_EQ(Listed(), (Entries{{"Ann", "5"}}));
    EXPECT_EQ(Rows(Download(second).body).at(0).at(0), "Bob");
}

// The service is restarted with room for three uploads and a refill so slow that no fourth becomes
// free while the test runs. Three different names use up the burst, so the board has exactly three
// rows to count.
TEST_P(LeaderboardServerTest, UploadsBeyondTheBurstAnswer429) {
    service.reset();
    StartService(3, 1e-6);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Upload("P" + std::to_string(i), "1").status, 200) << i;
    }
    const Reply refused = Upload("Late", "1");
    EXPECT_EQ(refused.status, 429);
    EXPECT_FALSE(refused.retryAfter.empty());
    // Downloads are not limited, and the refused upload is not on the board.
    for (int i = 0; i < 5; ++i) {
        // Five downloads, more than the burst of three, would run into the limit if they counted
        // towards it.
        EXPECT_EQ(Listed().size(), 3u);
    }
}

// Downloads of a board are answered from a kept reply until the board changes; every change
// shows at once, whoever made it: this service, or another writer of the store (another process
// on the SQLite file, another service on Redis). A kept reply is the very bytes a service that
// kept nothing answers.
TEST_P(LeaderboardServerTest, DownloadsShowEveryChangeAtOnceWhoeverMadeIt) {
    // Plays the other writer: it changes the store without the service being told, so the service
    // has to notice by itself.
    const std::unique_ptr<BoardStore> other = store.Open();
    const std::int64_t id = other->Boards().front().id;
    LeaderboardServer::Options freshOptions = store.Options();
    // Starts a new service on the same store, asks it once and drops it. Having served nothing
    // before, it must build its reply from the store, which makes its body the reference for the
    // kept one.
    const auto freshDownload = [&] {
        LeaderboardServer fresh(freshOptions);
        return Get(fresh.Start(), "/lb/" + board.publicCode + "/pipe").body;
    };
    ASSERT_EQ(Upload("Ann", "5").status, 200);
    ASSERT_EQ(Upload("Bob", "7").status, 200);
    // The steps build on each other: each list is what remains after all changes so far, so they
    // cannot be reordered without changing the lists.
    const struct {
        const char* change;
        std::function<void()> make;
        Entries listed;
    } steps[] = {
        {"raised by another writer",
         [&] {
             other->AddUploads(std::vector<server::Upload>{{id, "Ann", 9, 1000}});
         },
         {{"Ann", "9"}, {"Bob", "7"}}},
        {"deleted by another writer", [&] { other->DeleteEntry(id, "Bob"); }, {{"Ann", "9"}}},
        {"uploaded here",
         [&] { ASSERT_EQ(Upload("Cy", "3").status, 200); },
         {{"Ann", "9"}, {"Cy", "3"}}},
        {"lower level, changing nothing",
         [&] { ASSERT_EQ(Upload("Cy", "1").status, 200); },
         {{"Ann", "9"}, {"Cy", "3"}}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.change);
        // Downloads twice before the change, so that a reply is already kept and could be served
        // stale afterwards.
        ASSERT_EQ(Download().status, 200);
        ASSERT_EQ(Download().status, 200);
        step.make();
        EXPECT_EQ(Listed(), step.listed);
        // Listed compares names and levels; this compares the exact bytes, and so the times and
        // the layout as well.
        EXPECT_EQ(Download().body, freshDownload());
    }

    // Codes another writer replaced are refused at once, though a reply under them was kept.
    ASSERT_EQ(Download().status, 200);
    // Generated here rather than read back, as the test needs the new code to ask for it below.
    const std::string newPublic = BoardCodes::NewPublicCode();
    ASSERT_TRUE(other->ReplaceCodes(id, BoardCodes::NewPrivateCode(), newPublic));
    // The board field still holds the old codes. They must fail on the very next request, whereas
    // the new ones are given up to 2 s to start working.
    EXPECT_EQ(Download().status, 404);
    EXPECT_EQ(test::AnswerWithin(std::chrono::seconds(2), port, "/lb/" + newPublic + "/pipe", 200),
              200);
}

// Read after write while downloads keep the board's reply busy: every download that starts after
// an upload was acknowledged holds it.
TEST_P(LeaderboardServerTest, EveryDownloadAfterAnAcknowledgedUploadHoldsIt) {
    // Readers download without pause while each writer uploads a name, waits for the 200 and then
    // looks for that name in a download of its own. A reply kept from before the upload and served
    // after it would lack the name and count as missed.
    constexpr int kWriters = 4;
    constexpr int kUploadsEach = 25;
    constexpr int kReaders = 4;
    std::atomic<bool> writing = true;
    std::vector<std::thread> threads;
    // One counter per thread, so no two threads write the same element and no lock is needed. The
    // checks themselves wait until all threads are joined.
    std::vector<int> readerFailures(kReaders, 0);
    for (int r = 0; r < kReaders; ++r) {
        // The index is captured by value because the loop moves on while the thread runs. The rest
        // is captured by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, r] {
            while (writing) {
                readerFailures[r] += Download().status != 200;
            }
        });
    }
    std::vector<int> missed(kWriters, 0);
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            for (int i = 0; i < kUploadsEach; ++i) {
                const std::string name = "W" + std::to_string(w) + "-" + std::to_string(i);
                // A refused upload counts as missed and is not looked for, so each upload adds at
                // most one to the count.
                if (Upload(name, std::to_string(i)).status != 200) {
                    ++missed[w];
                    continue;
                }
                bool listed = false;
                for (const auto& row : Rows(Download().body)) {
                    listed = listed || row.at(0) == name;
                }
                missed[w] += !listed;
            }
        });
    }
    // Writers are joined before the flag is cleared, so the readers keep the reply busy up to the
    // last upload. Joining the readers first would never return, as they loop until the flag
    // drops.
    for (std::thread& writer : writers) {
        writer.join();
    }
    writing = false;
    for (std::thread& reader : threads) {
        reader.join();
    }
    EXPECT_EQ(missed, std::vector<int>(kWriters, 0));
    EXPECT_EQ(readerFailures, std::vector<int>(kReaders, 0));
    // 4 writers with 25 names each leave 100 rows.
    EXPECT_EQ(Listed().size(), std::size_t{kWriters * kUploadsEach});
}

// Stores 10,050 entries at levels 0 to 10049, 50 more than a reply holds. The best 10,000 run from
// 10049 down to 50, so p50 is the last one listed and p49 the first one cut.
TEST_P(LeaderboardServerTest, ReplyHoldsTheBestTenThousand) {
    const std::unique_ptr<BoardStore> direct = store.Open();
    std::int64_t boardId = 0;
    for (const StoredBoard& stored : direct->Boards()) {
        if (stored.publicCode == board.publicCode) {
            boardId = stored.id;
        }
    }
    std::vector<server::Upload> uploads;
    for (int level = 0; level < 10050; ++level) {
        uploads.push_back({boardId, "p" + std::to_string(level), level, 1000});
    }
    // Written straight to the store in one call; sent over HTTP, this many would exceed the burst
    // of 1000.
    direct->AddUploads(uploads);
    const auto rows = Rows(Download().body);
    ASSERT_EQ(rows.size(), 10000u);
    EXPECT_EQ(rows.front().at(0), "p10049");
    EXPECT_EQ(rows.back().at(0), "p50");
}

// Each thread uploads names of its own, which must all survive, and in between raises the shared
// name "Same", where the highest level must win whatever the interleaving.
TEST_P(LeaderboardServerTest, ConcurrentUploadsAreAllStored) {
    constexpr int kThreads = 8;
    constexpr int kUploadsEach = 20;
    std::vector<std::thread> threads;
    std::vector<int> refused(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kUploadsEach; ++i) {
                // Gives each thread its own range of levels: thread 0 sends 0 to 19, thread 7
                // sends 700 to 719.
                const std::string level = std::to_string(t * 100 + i);
                refused[t] +=
                    Upload("T" + std::to_string(t) + "-" + std::to_string(i), level).status != 200;
                refused[t] += Upload("Same", level).status != 200;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(refused, std::vector<int>(kThreads, 0));
    std::map<std::string, std::string> stored;
    for (const auto& [name, level] : Listed()) {
        stored[name] = level;
    }
    // 8 threads with 20 names each, plus the row for "Same": 161.
    EXPECT_EQ(stored.size(), std::size_t{kThreads * kUploadsEach + 1});
    // The last level of the last thread, 7 * 100 + 19 = 719, even if a slower thread uploads a
    // lower one after it.
    EXPECT_EQ(stored["Same"], std::to_string((kThreads - 1) * 100 + kUploadsEach - 1));
}

TEST_P(LeaderboardServerTest, HealthAnswersOkAndOnlyGetIsServed) {
    const Reply health = Get(port, "/health");
    EXPECT_EQ(health.status, 200);
    EXPECT_EQ(health.body, "ok");
    // The Get helper cannot send another method, so this request uses a client of its own.
    httplib::Client client("127.0.0.1", port);
    const httplib::Result post =
        client.Post("/lb/" + board.privateCode + "/add-pipe/Ann/5", "", "text/plain");
    ASSERT_TRUE(post);
    // The path and code are valid, so the method alone is the reason for the refusal; the empty
    // list then shows that nothing was stored.
    EXPECT_EQ(post->status, 405);
    EXPECT_TRUE(Listed().empty());
}

// On Linux, SO_REUSEPORT lets two sockets listen on one port and splits the connections between
// them. The second service must fail in Start instead, and the first must go on answering.
TEST_P(LeaderboardServerTest, APortInUseIsRefusedNotShared) {
    LeaderboardServer::Options options = store.Options();
    options.port = port;
    LeaderboardServer second(options);
    EXPECT_THROW(second.Start(), std::runtime_error);
    EXPECT_EQ(Get(port, "/health").status, 200);
}

TEST_F(SqliteBoardFileTest, BadOptionsAndBadDatabasesAreRefusedWithTheirName) {
    service.reset();
    // The constructor itself rejects a burst below one upload, a negative rate and a port above
    // 65535, so Start is never reached.
    EXPECT_THROW(LeaderboardServer({.db = Db(), .uploadBurst = 0.5}), std::invalid_argument);
    EXPECT_THROW(LeaderboardServer({.db = Db(), .uploadRate = -1}), std::invalid_argument);
    EXPECT_THROW(LeaderboardServer({.db = Db(), .port = 70000}), std::invalid_argument);
    const std::filesystem::path notADatabase = scratch / "notes.txt";
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the service opens the file.
    std::ofstream(notADatabase) << "these are not the tables you are looking for\n";
    // A try block instead of EXPECT_THROW, because the message has to name the refused file.
    try {
        LeaderboardServer refused({.db = notADatabase});
        ADD_FAILURE() << "a text file was opened as a leaderboard";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find(notADatabase.string()), std::string::npos)
            << error.what();
    }
}

// Binary mode keeps every byte as it is, so two results can be compared to tell whether a file was
// touched. A file that cannot be opened gives an empty string.
std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// sqlite3_open creates the file if it is missing, so this also makes new databases. A failed
// ASSERT leaves this function only, not the calling test.
void RunSql(const std::filesystem::path& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// A board of a few thousand entries with one page in the middle of its file zeroed, as a bad
// sector or a torn copy leaves it.
void DamagedBoard(const std::filesystem::path& file) {
    {
        // The inner scope closes the store before the file is read back, so that the entries are
        // in the main file and not still in a write-ahead log.
        LeaderboardStore store(file);
        const StoredBoard board = store.AddBoard(std::string(44, 'p'), std::string(24, 'f'));
        std::vector<server::Upload> uploads;
        for (int i = 0; i < 3000; ++i) {
            uploads.push_back({board.id, "player " + std::to_string(i), i, 1000});
        }
        store.AddUploads(uploads);
    }
    std::string bytes = ReadBytes(file);
    // Makes sure that the zeroed page lies well inside the file and that the fill stays within the
    // string. With pages of 4096 bytes, SQLite's default, the fill covers bytes 40960 to 45055,
    // the eleventh page.
    ASSERT_GT(bytes.size(), 20u * 4096);
    std::fill_n(bytes.begin() + 10 * 4096, 4096, '\0');
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// A file that is no board, or a damaged one, is refused before anything is written to it: the
// service never adds its tables to another program's database nor writes on a damaged board.
TEST_F(SqliteBoardFileTest, FilesThatAreNoBoardOrADamagedOneAreRefusedUntouched) {
    service.reset();
    // Each case has a function that builds the file and a fragment that the error must contain, so
    // a file refused for another reason does not pass.
    const struct {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        const char* says;
    } cases[] = {
        {"another program's database",
         [](const auto& file) { RunSql(file, "CREATE TABLE people (name TEXT);"); }, "\"people\""},
        {"a board table of other columns",
         [](const auto& file) {
             // The table names are those of a board and the columns are not, so a check of names
             // alone would let it through.
             RunSql(file, "CREATE TABLE boards (x); CREATE TABLE entries (y);");
         },
         "columns"},
        {"a text file",
         [](const auto& file) {
             std::ofstream(file) << "LEVEL=12\nSOUND=on\n" << std::string(200, 'x');
         },
         "not a usable database"},
        {"a damaged board", DamagedBoard, "damaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path file = scratch / "odd.sqlite3";
        // All cases use one file name. Without the removal, the SQL cases would open what the case
        // before left behind.
        std::filesystem::remove(file);
        c.make(file);
        const std::string before = ReadBytes(file);
        try {
            LeaderboardServer refused({.db = file, .log = false});
            ADD_FAILURE() << "served";
        } catch (const BoardFileError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(file.string()), std::string::npos) << message;
            EXPECT_NE(message.find(c.says), std::string::npos) << message;
        }
        // Compared inside EXPECT_TRUE, so a failure does not print two whole binary files.
        EXPECT_TRUE(ReadBytes(file) == before) << "the file was written";
        // A -wal file would show that the database had been opened for writing in WAL mode, even
        // with the main file unchanged.
        EXPECT_FALSE(std::filesystem::exists(file.string() + "-wal"));
    }
}

// A board file that may only be read still serves the board; uploads are refused with 503 (the
// service is there but cannot take them), and the service says so once.
TEST_F(SqliteBoardFileTest, AFileThatMayOnlyBeReadServesTheBoardAndAnswersUploads503) {
    // Ann is stored while the file can still be written; the service is then restarted with the
    // read-only fault in place before it opens the file.
    ASSERT_EQ(Upload("Ann", "5").status, 200);
    service.reset();
    sqlite_test::FaultyVfs vfs;
    vfs.faults.readOnly = true;
    // Captures the start alone, so the single line expected below has to be written while the
    // service starts, not at the first refused upload.
    testing::internal::CaptureStderr();
    StartService();
    const std::string errors = testing::internal::GetCapturedStderr();
    // One newline means one line of output, and that line must name the file.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_NE(errors.find(Db().string()), std::string::npos) << errors;
    EXPECT_EQ(Listed(), (Entries{{"Ann", "5"}}));
    const Reply refused = Upload("Bob", "7");
    EXPECT_EQ(refused.status, 503);
    EXPECT_EQ(Listed(), (Entries{{"Ann", "5"}}));
    // The faulty VFS is local to this test and is destroyed before the fixture's members. The
    // service has to close its file while the VFS still exists.
    service.reset();
}

// The file under test is the one StartService created in SetUp. The mask drops the file type bits,
// and 0600 leaves reading and writing to the owner and nothing to group or others.
TEST_F(SqliteBoardFileTest, NewBoardFilesAreTheOwnersAlone) {
    struct stat info {};
    ASSERT_EQ(stat(Db().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// A board's reply goes out gzip-compressed to clients that ask for it, with an entity tag by
// which a current copy is answered 304; the game's client, which sends no headers, gets the plain
// lines. A copy that an upload made stale is never taken for current.
TEST_P(LeaderboardServerTest, DownloadsAreCompressedWhenAskedAndCurrentCopiesAnswer304) {
    const std::unique_ptr<BoardStore> direct = store.Open();
    const std::int64_t id = direct->Boards().front().id;
    std::vector<server::Upload> uploads;
    for (int i = 0; i < 10000; ++i) {
        uploads.push_back({id, "player " + std::to_string(i), i % 400, 1'767'000'000'000 + i});
    }
    direct->AddUploads(uploads);
    const std::string target = "/lb/" + board.publicCode + "/pipe";
    const Reply plain = Get(port, target);
    ASSERT_EQ(plain.status, 200);
    EXPECT_EQ(Rows(plain.body).size(), 10000u);
    EXPECT_EQ(plain.contentEncoding, "");
    const Reply gzipped = Get(port, target, {{"Accept-Encoding", "deflate, gzip;q=0.8"}});
    ASSERT_EQ(gzipped.status, 200);
    EXPECT_EQ(gzipped.contentEncoding, "gzip");
    EXPECT_TRUE(test::Gunzip(gzipped.body) == plain.body) << "the gzip holds other lines";
    EXPECT_LT(gzipped.body.size(), plain.body.size() / 4);
    ASSERT_FALSE(plain.etag.empty());
    EXPECT_NE(gzipped.etag, plain.etag);

    const struct {
        const char* copy;
        httplib::Headers headers;
        int status;
    } cases[] = {
        {"the plain one", {{"If-None-Match", plain.etag}}, 304},
        {"the gzip", {{"Accept-Encoding", "gzip"}, {"If-None-Match", gzipped.etag}}, 304},
        {"one of several", {{"If-None-Match", "\"x\", W/" + plain.etag}}, 304},
        {"the plain one, asking for gzip",
         {{"Accept-Encoding", "gzip"}, {"If-None-Match", plain.etag}},
         200},
        {"another", {{"If-None-Match", "\"0123456789abcdef\""}}, 200},
        {"none, not taking gzip", {{"Accept-Encoding", "gzip;q=0"}}, 200},
    };
    for (const auto& c : cases) {
        const Reply reply = Get(port, target, c.headers);
        EXPECT_EQ(reply.status, c.status) << c.copy;
        EXPECT_EQ(reply.body.empty(), c.status == 304) << c.copy;
    }
    EXPECT_EQ(Get(port, target, {{"Accept-Encoding", "gzip;q=0"}}).contentEncoding, "");

    ASSERT_EQ(Upload("Newcomer", "999").status, 200);
    for (const Reply& copy : {plain, gzipped}) {
        const Reply fresh =
            Get(port, target,
                {{"Accept-Encoding", copy.contentEncoding}, {"If-None-Match", copy.etag}});
        ASSERT_EQ(fresh.status, 200);
        const std::string lines =
            fresh.contentEncoding == "gzip" ? test::Gunzip(fresh.body) : fresh.body;
        EXPECT_TRUE(lines.starts_with("Newcomer|999|")) << "a stale copy was taken for current";
    }
}

// A board holds at most kMaxEntries names: past it a new name answers 422 and is not stored, on a
// classic board's add-pipe as on a verified board's player-name, while the names on it still
// rise; a name removed, by this service or another writer, makes room for one more.
TEST_P(LeaderboardServerTest, AFullBoardRefusesNewNamesAndRaisesItsOwn) {
    const std::unique_ptr<BoardStore> direct = store.Open();
    const std::int64_t id = direct->Boards().front().id;
    const StoredBoard verified = direct->AddBoard(BoardCodes::NewPrivateCode(),
                                                  BoardCodes::NewPublicCode(), "0123456789abcdef");
    for (const std::int64_t filled : {id, verified.id}) {
        std::vector<server::Upload> uploads;
        for (int i = 0; i < BoardStore::kMaxEntries - 1; ++i) {
            uploads.push_back({filled, "p" + std::to_string(i), 1, 1000 + i});
        }
        direct->AddUploads(uploads);
    }
    ASSERT_EQ(Upload("Last", "7").status, 200) << "the last place";
    const Reply refused = Upload("Late", "9");
    EXPECT_EQ(refused.status, 422);
    EXPECT_TRUE(refused.body.starts_with("the board is full")) << refused.body;
    EXPECT_EQ(Upload("p5", "8").status, 200);
    EXPECT_EQ(Upload("Last", "9").status, 200);
    ASSERT_TRUE(direct->DeleteEntry(id, "p0"));
    EXPECT_EQ(Upload("Late", "9").status, 200);
    EXPECT_EQ(Upload("Later", "9").status, 422);
    const auto rows = Rows(Download().body);
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(
        (Entries{{rows[0][0], rows[0][1]}, {rows[1][0], rows[1][1]}, {rows[2][0], rows[2][1]}}),
        (Entries{{"Last", "9"}, {"Late", "9"}, {"p5", "8"}}));

    // A verified board's last place goes to the first key that takes a name.
    const auto nameKey = [&](const std::string& name) {
        const std::string key = PlayerKeys::NewKey();
        EXPECT_EQ(direct->AddPlayer(verified.id, verified.privateCode, PlayerKeys::Hash(key), 0),
                  KeyOutcome::Done);
        return test::Post(port, "/lb/" + verified.privateCode + "/player-name",
                          "{\"key\":\"" + key + "\",\"name\":\"" + name + "\"}");
    };
    EXPECT_EQ(nameKey("Vera").status, 200);
    const Reply full = nameKey("Vic");
    EXPECT_EQ(full.status, 422);
    EXPECT_TRUE(full.body.starts_with("the board is full")) << full.body;
}

// The status and Retry-After of a GET of `target` sent from `from`, a loopback address.
std::pair<int, std::string> GetFrom(int port, const char* from, const std::string& target) {
    test::RawConnection connection(port, from);
    if (!connection.Connected()) {
        return {-1, ""};
    }
    connection.Send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    const std::string answer = connection.Read(std::chrono::seconds(5));
    constexpr std::string_view kRetry = "\r\nRetry-After: ";
    const std::size_t retry = answer.find(kRetry);
    return {answer.starts_with("HTTP/1.1 ") ? std::atoi(answer.c_str() + 9) : -1,
            retry == std::string::npos
                ? ""
                : answer.substr(retry + kRetry.size(),
                                answer.find('\r', retry + kRetry.size()) - retry - kRetry.size())};
}

// Every download, and every other read of a board's route, takes a token of its client's bucket
// and of its network's: one client cannot go past its burst, nor the clients of one network past
// theirs, while another network goes on; each refusal says when to come back. Uploads and /health
// take none of these tokens.
TEST_P(LeaderboardServerTest, DownloadsBeyondTheBurstsAnswer429PerClientAndPerNetwork) {
    service.reset();
    LeaderboardServer::Options options = store.Options();
    options.downloadBurst = 3;
    options.downloadRate = 1e-6;
    options.networkDownloadBurst = 5;
    options.networkDownloadRate = 1e-6;
    service = std::make_unique<LeaderboardServer>(options);
    board = service->EnsureBoard();
    port = service->Start();
    const std::string download = "/lb/" + board.publicCode + "/pipe";
    const struct {
        const char* from;
        std::string target;
        int status;
    } steps[] = {
        {"127.0.0.2", download, 200},
        {"127.0.0.2", download, 200},
        {"127.0.0.2", "/lb/" + std::string(24, 'f') + "/pipe", 404},
        {"127.0.0.2", download, 429},  // the client's burst is spent
        {"127.0.0.2", "/health", 200},
        {"127.0.0.2", "/lb/" + board.privateCode + "/add-pipe/Ann/3", 200},
        {"127.0.0.3", download, 200},
        {"127.0.0.3", download, 200},
        {"127.0.0.3", download, 429},  // so is its network's (127.0.0.0/24)
        {"127.0.0.4", download, 429},
        {"127.0.1.2", download, 200},  // another network
    };
    for (const auto& step : steps) {
        const auto [status, retryAfter] = GetFrom(port, step.from, step.target);
        EXPECT_EQ(status, step.status) << step.from << " " << (step.status == 429 ? "refused" : "");
        EXPECT_EQ(!retryAfter.empty(), status == 429) << step.from;
        if (status == 429) {
            EXPECT_GE(std::atoi(retryAfter.c_str()), 1);
        }
    }
}

// Refused requests are counted, not logged one by one: a flood of them costs the log a line an
// interval, which says how many were refused and how; answered requests keep a line each.
TEST_P(LeaderboardServerTest, RefusalsAreCountedInALineAnInterval) {
    using namespace std::chrono_literals;
    service.reset();
    LeaderboardServer::Options options = store.Options();
    options.log = true;
    options.refusalInterval = 400ms;
    options.uploadBurst = 50;
    options.uploadRate = 1e-6;
    testing::internal::CaptureStderr();
    service = std::make_unique<LeaderboardServer>(options);
    board = service->EnsureBoard();
    port = service->Start();
    const auto flood = [&](int requests) {
        for (int i = 0; i < requests; ++i) {
            Get(port, "/lb/" + std::string(24, 'f') + "/pipe");
            Upload("P" + std::to_string(i), "1");
        }
    };
    flood(100);
    ASSERT_EQ(Download().status, 200);
    std::this_thread::sleep_for(1s);
    flood(10);
    service.reset();
    const std::string log = testing::internal::GetCapturedStderr();

    std::size_t refusalLines = 0;
    long refused = 0;
    std::size_t answeredLines = 0;
    for (const auto& row : Rows(log)) {
        const std::string& line = row.front();
        const std::size_t counted = line.find(" refused in ");
        if (counted != std::string::npos) {
            ++refusalLines;
            refused += std::atol(line.c_str() + std::string_view("leaderboard: ").size());
        }
        answeredLines += line.ends_with("ms");
    }
    EXPECT_GE(refusalLines, 2u) << "the first flood was not said within its interval";
    EXPECT_LE(refusalLines, 4u);
    EXPECT_EQ(refused, 100 + 50 + 10 + 10) << "404s and 429s";
    EXPECT_EQ(answeredLines, 50u + 1u) << "the uploads taken and the download";
    EXPECT_NE(log.find(" answered 404"), std::string::npos);
    EXPECT_NE(log.find(" answered 429"), std::string::npos);
    EXPECT_FALSE(log.find(board.privateCode) != std::string::npos ||
                 log.find(board.publicCode) != std::string::npos)
        << "the log holds a code";
}

// The page's codes are the store's: after a rotation by another instance (or by rotate-board)
// the next /web-config.json holds the new codes, never the refused ones.
TEST_P(LeaderboardServerTest, ThePagesCodesAreTheStoresAtOnceAfterARotation) {
    std::filesystem::create_directories(scratch / "site");
    std::ofstream(scratch / "site" / "index.html") << "<p>page</p>";
    LeaderboardServer::Options options = store.Options();
    options.webRoot = scratch / "site";
    LeaderboardServer page(options);
    const int pagePort = page.Start();
    const auto config = [](const LeaderboardServer::Board& of) {
        return "{\"leaderboardPrivateCode\":\"" + of.privateCode +
               "\",\"leaderboardPublicCode\":\"" + of.publicCode +
               "\",\"leaderboardVerified\":false}";
    };
    EXPECT_TRUE(Get(pagePort, "/web-config.json").body == config(board)) << "not the board's codes";

    LeaderboardServer other(store.Options());
    const std::optional<LeaderboardServer::Board> rotated = other.RotateBoard(std::nullopt);
    ASSERT_TRUE(rotated);
    const Reply after = Get(pagePort, "/web-config.json");
    EXPECT_EQ(after.status, 200);
    EXPECT_TRUE(after.body == config(*rotated)) << "the page was given refused codes";
    EXPECT_EQ(Get(pagePort, "/lb/" + rotated->privateCode + "/add-pipe/Ann/4").status, 200);
    EXPECT_EQ(Get(pagePort, "/lb/" + rotated->publicCode + "/pipe").status, 200);
}

// A Redis that could lose an acknowledged upload in a crash is refused at start, naming its
// setting, unless the operator accepts the risk, which is then said; one that syncs every write
// before it answers is served.
TEST(RedisPersistenceTest, AStoreThatCouldLoseUploadsIsRefusedUnlessAccepted) {
    const struct {
        const char* name;
        soak::RedisProcess::Options redis;
        bool accept;
        const char* refusal;  // nothing: served
    } cases[] = {
        {"appendfsync always", {.durable = true}, false, nullptr},
        {"appendfsync everysec",
         {.durable = true, .syncEverySecond = true},
         false,
         "appendfsync is everysec"},
        {"no appendonly", {}, false, "appendonly is no"},
        {"no appendonly, accepted", {}, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestStore store(StoreKind::Redis, c.redis);
        LeaderboardServer::Options options = store.Options();
        options.acceptUploadLoss = c.accept;
        testing::internal::CaptureStderr();
        LeaderboardServer service(options);
        const LeaderboardServer::Board board = service.EnsureBoard();
        std::string refusal;
        try {
            const int port = service.Start();
            EXPECT_EQ(Get(port, "/lb/" + board.privateCode + "/add-pipe/Ann/3").status, 200);
        } catch (const UnsafeStore& error) {
            refusal = error.what();
        }
        service.Stop();
        const std::string log = testing::internal::GetCapturedStderr();
        if (c.refusal != nullptr) {
            EXPECT_NE(refusal.find(store.Redis().Url()), std::string::npos) << refusal;
            EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
            EXPECT_NE(refusal.find("--accept-upload-loss"), std::string::npos) << refusal;
        } else {
            EXPECT_EQ(refusal, "");
            EXPECT_EQ(log.find("serving anyway") != std::string::npos, c.accept) << log;
        }
    }
}

// A service started while its Redis does not answer asks at the first upload it can: on a Redis
// that could lose them, uploads answer 503 (said once in the log) while downloads are served.
TEST(RedisPersistenceTest, AStoreAwayAtStartIsAskedAtTheFirstUpload) {
    using namespace std::chrono_literals;
    test::TestStore store(StoreKind::Redis);
    LeaderboardServer::Options options = store.Options();
    options.acceptUploadLoss = false;
    const LeaderboardServer::Board board = LeaderboardServer(options).EnsureBoard();
    store.Redis().Pause();
    testing::internal::CaptureStderr();
    LeaderboardServer service(options);
    const int port = service.Start();
    store.Redis().Resume();
    const std::string upload = "/lb/" + board.privateCode + "/add-pipe/Ann/3";
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    Reply refused = Get(port, upload);
    while (refused.body.find("could lose") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
        refused = Get(port, upload);
    }
    EXPECT_EQ(refused.status, 503);
    EXPECT_FALSE(refused.retryAfter.empty());
    EXPECT_EQ(Get(port, upload).status, 503);
    const Reply download = Get(port, "/lb/" + board.publicCode + "/pipe");
    EXPECT_EQ(download.status, 200);
    EXPECT_EQ(download.body, "");
    service.Stop();
    const std::string log = testing::internal::GetCapturedStderr();
    std::size_t said = 0;
    for (std::size_t at = log.find("uploads answer 503 until"); at != std::string::npos;
         at = log.find("uploads answer 503 until", at + 1)) {
        ++said;
    }
    EXPECT_EQ(said, 1u) << log;
}

// A board file left open to others (by an older service, a copy, a umask) is made its owner's
// alone at start, with its log and index: it holds the access codes.
TEST_F(SqliteBoardFileTest, BoardFilesOpenToOthersAreTheOwnersAloneFromTheStart) {
    ASSERT_EQ(Upload("Ann", "5").status, 200);
    service.reset();
    // Another connection keeps the log and the index beside the file while the service starts.
    LeaderboardStore other(Db());
    other.AddUploads(std::vector<server::Upload>{{board.number, "Bob", 3, 1000}});
    const struct {
        const char* suffix;
        mode_t mode;
    } files[] = {{"", 0644}, {"-wal", 0666}, {"-shm", 0640}};
    for (const auto& file : files) {
        ASSERT_EQ(chmod((Db().string() + file.suffix).c_str(), file.mode), 0) << file.suffix;
    }
    testing::internal::CaptureStderr();
    StartService();
    const std::string log = testing::internal::GetCapturedStderr();
    for (const auto& file : files) {
        struct stat info {};
        ASSERT_EQ(stat((Db().string() + file.suffix).c_str(), &info), 0) << file.suffix;
        EXPECT_EQ(info.st_mode & 0777, 0600u) << file.suffix;
        EXPECT_NE(log.find(Db().string() + file.suffix + " was open to other users"),
                  std::string::npos)
            << log;
    }
    EXPECT_EQ(Listed(), (Entries{{"Ann", "5"}, {"Bob", "3"}}));
}

}  // namespace
}  // namespace server
