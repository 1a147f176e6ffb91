/*
 * Checks, on a SQLite and a Redis store alike, that the leaderboard refuses a name that looks like
 * another entry's and takes the composed and decomposed spellings of a name as one. The fixture
 * owns the store; Serve starts a service on it and fills in the codes and port that Upload and
 * Listed build their URLs from, so it runs before them. The test of an older board calls
 * MakeOldBoard before Serve, so that the service starts on data already there. The test of a
 * verified board hands the same options to a service of its own instead.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "server/board_codes.h"
#include "server/leaderboard_server.h"
#include "server/redis_address.h"
#include "server/redis_connection.h"
#include "tests/server/leaderboard_test_support.h"
#include "tests/server/test_store.h"
#include "tests/server/verified_service.h"

namespace server {
namespace {

using test::Reply;
using test::StoreKind;

// These texts end in a newline because a reply's body is compared whole; the plain route's "ok"
// has none.
constexpr const char* kLookalike = "name: looks like another entry's name\n";
constexpr const char* kBlank =
    "name: contains a character that shows nothing (such as U+2800 or a format character)\n";
constexpr const char* kMarksOnly = "name: only combining marks, which show nothing on their own\n";

using Board = std::map<std::string, std::string>;

// Names against the boards of either store, through both routes that take names.
class LookalikeNamesTest : public ::testing::TestWithParam<StoreKind> {
  protected:
    LookalikeNamesTest() : store(GetParam()) {}

    // The burst and rate are raised to a billion so that the upload limit does not turn away a
    // table's rows, which follow each other at once.
    LeaderboardServer::Options Options() const {
        LeaderboardServer::Options options = store.Options();
        options.uploadBurst = 1e9;
        options.uploadRate = 1e9;
        return options;
    }
    // On a store filled by MakeOldBoard, EnsureBoard has to return the old board's codes, or
    // Listed would not show the old entries.
    void Serve() {
        service = std::make_unique<LeaderboardServer>(Options());
        board = service->EnsureBoard();
        port = service->Start();
    }
    // `segment` as a path segment, percent-escaped where it needs to be.
    Reply Upload(const std::string& segment, int level) const {
        return test::Get(port, "/lb/" + board.privateCode + "/add-pipe/" + segment + "/" +
                                   std::to_string(level));
    }
    // Reads the board through its public code. A map drops the order of the rows, so rank is not
    // compared; a row without a level makes at() throw, which fails the test.
    Board Listed() const {
        Board listed;
        for (const auto& row :
             test::Rows(test::Get(port, "/lb/" + board.publicCode + "/pipe").body)) {
            listed[row.at(0)] = row.at(1);
        }
        return listed;
    }

    // The store as an older service left it, with a board of these entries (all reached at 1 s)
    // and no skeletons.
    void MakeOldBoard(const std::vector<std::pair<std::string, int>>& entries) const {
        const std::string privateCode = BoardCodes::NewPrivateCode();
        const std::string publicCode = BoardCodes::NewPublicCode();
        if (store.kind == StoreKind::Sqlite) {
            MakeOldFile(privateCode, publicCode, entries);
            return;
        }
        RedisConnection redis(RedisAddress::Parse(store.Options().store), std::chrono::seconds(5));
        const std::string prefix = "brimtol:{board:1}:";
        std::vector<RedisConnection::Command> writes = {
            {"SET", "brimtol:last-board", "1"},
            {"ZADD", "brimtol:boards", "1", "1"},
            {"HSET", prefix + "codes", "private", privateCode, "public", publicCode}};
        // Each entry is written twice, and both must hold the same member: the sorted set ranks
        // it, the hash finds it by name. Redis sorts scores upwards, so level 5 is stored as -5 to
        // come before level 4 at -4. Equal scores sort by the member's bytes, so the time is
        // padded with zeros to 13 digits for an earlier one to come first.
        for (const auto& [name, level] : entries) {
            const std::string member = "0000000001000" + name;
            writes.push_back({"ZADD", prefix + "entries", std::to_string(-level), member});
            writes.push_back({"HSET", prefix + "names", name, member});
        }
        redis.Run(writes);
    }

    // Declared before the service, so destroyed after it: the service is gone before its store is.
    test::TestStore store;
    std::unique_ptr<LeaderboardServer> service;
    LeaderboardServer::Board board;
    int port = 0;

  private:
    // The names are pasted into the SQL between single quotes, so they must hold none themselves.
    // A failed ASSERT here leaves only this function, not the test that called it.
    void MakeOldFile(const std::string& privateCode, const std::string& publicCode,
                     const std::vector<std::pair<std::string, int>>& entries) const {
        sqlite3* file = nullptr;
        ASSERT_EQ(sqlite3_open(store.Db().c_str(), &file), SQLITE_OK);
        std::string sql =
            "CREATE TABLE boards (id INTEGER PRIMARY KEY, private_code TEXT NOT NULL UNIQUE, "
            "public_code TEXT NOT NULL UNIQUE) STRICT;"
            "CREATE TABLE entries (board INTEGER NOT NULL REFERENCES boards (id), name TEXT NOT "
            "NULL, level INTEGER NOT NULL, updated INTEGER NOT NULL, PRIMARY KEY (board, name)) "
            "STRICT, WITHOUT ROWID;"
            "CREATE INDEX entries_by_rank ON entries (board, level DESC, updated);"
            "INSERT INTO boards VALUES (1, '" +
            privateCode + "', '" + publicCode + "');";
        for (const auto& [name, level] : entries) {
            sql += "INSERT INTO entries VALUES (1, '" + name + "', " + std::to_string(level) +
                   ", 1000);";
        }
        // EXPECT rather than ASSERT, so that the file is closed even when the SQL fails.
        EXPECT_EQ(sqlite3_exec(file, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(file);
        // As the service makes its files: it holds the codes.
        std::filesystem::permissions(
            store.Db(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
};

INSTANTIATE_TEST_SUITE_P(BothStores, LookalikeNamesTest,
                         ::testing::Values(StoreKind::Sqlite, StoreKind::Redis),
                         test::StoreKindName);

// The tester's table, in order on one board: А and о are Cyrillic, Ａ fullwidth; José is sent
// composed (é) and decomposed (e and U+0301); U+2800 is the braille blank.
TEST_P(LookalikeNamesTest, LookalikesAreRefusedAndAnotherFormOfANameIsThatName) {
    Serve();
    const struct {
        std::string sent;
        int status;
        std::string says;
    } table[] = {
        {"Alice", 200, "ok"},
        {"Bob", 200, "ok"},
        {"%D0%90lice", 409, kLookalike},
        {"B%D0%BEb", 409, kLookalike},
        {"%EF%BC%A1lice", 409, kLookalike},
        {"Jos%C3%A9", 200, "ok"},
        {"Jose%CC%81", 200, "ok"},
        {"%E2%A0%80", 400, kBlank},
        {"Bob%E2%A0%80", 400, kBlank},
        {"%CC%81%CC%88", 400, kMarksOnly},
        {"Alice", 200, "ok"},
        {"Ann", 200, "ok"},
        {"Anne", 200, "ok"},
        {"Ann+Lee", 200, "ok"},
        {"Bob2", 200, "ok"},
        {"alice", 200, "ok"},
    };
    // Refused rows use up a level too, so a row's level is its place in the table: the second
    // "Alice" is the eleventh row and raises her from 1 to 11.
    int level = 0;
    for (const auto& row : table) {
        const Reply reply = Upload(row.sent, ++level);
        EXPECT_EQ(reply.status, row.status) << row.sent;
        EXPECT_EQ(reply.body, row.says) << row.sent;
    }
    // José is stored composed, at the level its decomposed upload raised it to.
    EXPECT_EQ(Listed(), (Board{{"Alice", "11"},
                               {"Bob", "2"},
                               {"Jos\xc3\xa9", "7"},
                               {"Ann", "12"},
                               {"Anne", "13"},
                               {"Ann Lee", "14"},
                               {"Bob2", "15"},
                               {"alice", "16"}}));
}

// Here a name belongs to a key. The same key may send its name in either form, but another key
// sending decomposed José gets "taken by another entry" rather than the lookalike text, since both
// forms are stored as one name. Unshowable names get 422 here, not the plain route's 400. The last
// row shows that a key refused six times can still take a free name.
TEST_P(LookalikeNamesTest, AVerifiedBoardRefusesLookalikesToo) {
    test::VerifiedService verified(Options());
    const std::string alice = verified.AgedKey();
    const std::string jose = verified.AgedKey();
    const std::string other = verified.AgedKey();
    const struct {
        const std::string& key;
        std::string name;
        int status;
        std::string says;
    } steps[] = {
        {alice, "Alice", 200, R"({"name":"Alice","level":1})"},
        {other, "\xd0\x90lice", 409, kLookalike},
        {other, "\xef\xbc\xa1lice", 409, kLookalike},
        {jose, "Jose\xcc\x81", 200, "{\"name\":\"Jos\xc3\xa9\",\"level\":1}"},
        {jose, "Jos\xc3\xa9", 200, "{\"name\":\"Jos\xc3\xa9\",\"level\":1}"},
        {other, "Jose\xcc\x81", 409, "name: taken by another entry\n"},
        {other, "\xe2\xa0\x80", 422, kBlank},
        {other, "Bob\xe2\xa0\x80", 422, kBlank},
        {other, "\xcc\x81\xcc\x88", 422, kMarksOnly},
        {other, "Alice2", 200, R"({"name":"Alice2","level":1})"},
    };
    for (const auto& step : steps) {
        const Reply reply = verified.Name(step.key, step.name);
        EXPECT_EQ(reply.status, step.status) << step.name;
        EXPECT_EQ(reply.body, step.says) << step.name;
    }
}

// Entries from before skeletons that look alike are all kept, each its own name's; names that
// look like any of them are refused from then on, and a stored decomposed name is the composed
// one's.
TEST_P(LookalikeNamesTest, ABoardFromBeforeSkeletonsKeepsItsLookalikesAndRefusesNewOnes) {
    // Two of these already look alike, so an upload under a name already stored must go through in
    // spite of its twin. Each accepted level is above the stored one, so the listing shows which
    // entry it reached: composed José at 6 raises the decomposed entry from 3, and that entry
    // keeps its old spelling.
    MakeOldBoard({{"Alice", 5}, {"\xd0\x90lice", 4}, {"Jose\xcc\x81", 3}, {"Bob", 2}});
    Serve();
    const struct {
        std::string sent;
        int level;
        int status;
    } uploads[] = {
        {"%D0%90lice", 9, 200}, {"Alice", 8, 200},    {"%EF%BC%A1lice", 1, 409},
        {"Jos%C3%A9", 6, 200},  {"B%D0%BEb", 1, 409}, {"Bob", 7, 200},
    };
    for (const auto& upload : uploads) {
        EXPECT_EQ(Upload(upload.sent, upload.level).status, upload.status) << upload.sent;
    }
    EXPECT_EQ(Listed(),
              (Board{{"Alice", "8"}, {"\xd0\x90lice", "9"}, {"Jose\xcc\x81", "6"}, {"Bob", "7"}}));
    // An entry deleted gives its skeleton up.
    ASSERT_EQ(service->DeleteEntry(std::nullopt, "Bob"), std::optional<bool>(true));
    // The same name got 409 above, while Bob was still on the board.
    EXPECT_EQ(Upload("B%D0%BEb", 1).status, 200);
}

}  // namespace
}  // namespace server
