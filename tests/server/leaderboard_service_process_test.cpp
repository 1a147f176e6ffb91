#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/server/leaderboard_test_support.h"
#include "tests/server/service_process.h"
#include "tests/server/test_store.h"

namespace server {
namespace {

namespace fs = std::filesystem;

using namespace std::chrono_literals;
using test::AnswerWithin;
using test::Get;
using test::Rows;
using test::ServiceProcess;
using test::StoreKind;

struct Codes {
    std::string privateCode;
    std::string publicCode;
};

// Runs the real program against a fresh store (a database in a scratch folder, or a
// redis-server of its own). Assertions never print a code or a log that might hold one.
class ProcessFixture : public ::testing::Test {
  protected:
    // Only the outage tests pass Redis options; the other fixtures leave them at their defaults.
    explicit ProcessFixture(StoreKind kind, soak::RedisProcess::Options redis = {})
        : store(kind, redis) {}

    fs::path Db() const { return store.Db(); }
    // Counts up on each call (run1, run2, ...), so every process of a test gets its own output
    // path and a restarted service's log stays apart from the earlier run's.
    fs::path NextOutput() { return store.scratch.path / ("run" + std::to_string(++runs)); }

    // `command` with the options that name the store, then `more`.
    std::vector<std::string> On(const std::string& command,
                                const std::vector<std::string>& more = {}) const {
        std::vector<std::string> args = {command};
        for (const std::vector<std::string>& part : {store.Args(), more}) {
            args.insert(args.end(), part.begin(), part.end());
        }
        return args;
    }
    std::vector<std::string> ServeArgs() const {
        std::vector<std::string> args = On("serve", {"--bind", "127.0.0.1", "--port", "0"});
        const std::vector<std::string> served = store.ServeArgs();
        args.insert(args.end(), served.begin(), served.end());
        return args;
    }

    // Runs create-board or rotate-board and reads the two codes from its output.
    Codes PrintedCodes(const std::vector<std::string>& args) {
        ServiceProcess run(args, NextOutput());
        // EXPECT, not ASSERT: a fatal assertion needs a function that returns void. After a failed
        // command this still returns whatever codes were read.
        EXPECT_EQ(run.Wait(), 0);
        const std::string out = run.Stdout();
        Codes codes;
        for (const auto& row : Rows(out)) {
            const std::string& line = row.front();
            // For "private_code=abc" the sign is at 12, so the key is the first 12 characters and
            // the value "abc". Without a sign the value must be set to empty by hand, since npos +
            // 1 wraps to 0 and would yield the whole line.
            const std::size_t equals = line.find('=');
            const std::string key = line.substr(0, equals);
            const std::string value = equals == std::string::npos ? "" : line.substr(equals + 1);
            (key == "private_code" ? codes.privateCode : codes.publicCode) = value;
        }
        // The loop files any key but private_code as the public code, so the line count is what
        // catches extra or missing output.
        EXPECT_EQ(Rows(out).size(), 2u);
        EXPECT_FALSE(Contains(run.Stderr(), codes)) << "the command's stderr holds a code";
        return codes;
    }
    Codes CreateBoard() { return PrintedCodes(On("create-board")); }

    // An empty code is found in any text, so a code that was never read makes the "holds a code"
    // checks fail instead of passing unnoticed.
    static bool Contains(const std::string& text, const Codes& codes) {
        return text.find(codes.privateCode) != std::string::npos ||
               text.find(codes.publicCode) != std::string::npos;
    }

    // A member of the fixture, so it outlives the ServiceProcess objects that are locals of a test
    // body.
    test::TestStore store;
    int runs = 0;
};

// The program on its SQLite file.
class LeaderboardServiceProcessTest : public ProcessFixture {
  protected:
    LeaderboardServiceProcessTest() : ProcessFixture(StoreKind::Sqlite) {}
};

// The operator's commands, on either store.
class LeaderboardOperatorTest : public ProcessFixture,
                                public ::testing::WithParamInterface<StoreKind> {
  protected:
    // GetParam is static and googletest sets the parameter before it builds the fixture, so it can
    // be read while the bases are being constructed.
    LeaderboardOperatorTest() : ProcessFixture(GetParam()) {}
};

INSTANTIATE_TEST_SUITE_P(BothStores, LeaderboardOperatorTest,
                         ::testing::Values(StoreKind::Sqlite, StoreKind::Redis),
                         test::StoreKindName);

TEST_F(LeaderboardServiceProcessTest, CreateBoardPrintsCodesOfTheRightShapes) {
    const Codes first = CreateBoard();
    const Codes second = CreateBoard();
    EXPECT_TRUE(test::IsPrivateCodeShape(first.privateCode)) << "private code malformed";
    EXPECT_TRUE(test::IsPublicCodeShape(first.publicCode)) << "public code malformed";
    // Compared inside EXPECT_TRUE because EXPECT_NE would print both codes on failure.
    EXPECT_TRUE(first.privateCode != second.privateCode) << "two boards got the same code";
    EXPECT_TRUE(first.publicCode != second.publicCode) << "two boards got the same code";
}

TEST_F(LeaderboardServiceProcessTest, AnAcknowledgedUploadSurvivesKill9) {
    const Codes codes = CreateBoard();
    const std::string upload = "/lb/" + codes.privateCode + "/add-pipe/Ann+Lee/12";
    const std::string download = "/lb/" + codes.publicCode + "/pipe";
    std::string crashedLog;
    {
        ServiceProcess service(ServeArgs(), NextOutput());
        const int port = service.WaitForPort();
        ASSERT_GT(port, 0);
        ASSERT_EQ(Get(port, upload).status, 200);
        service.Signal(SIGKILL);
        EXPECT_EQ(service.Wait(), 128 + SIGKILL);
        crashedLog = service.Stderr();
    }
    EXPECT_TRUE(fs::exists(Db().string() + "-wal")) << "the crash left no write-ahead log";
    ServiceProcess restarted(ServeArgs(), NextOutput());
    const int port = restarted.WaitForPort();
    ASSERT_GT(port, 0);
    const auto rows = Rows(Get(port, download).body);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at(0), "Ann Lee");
    EXPECT_EQ(rows[0].at(1), "12");
    ASSERT_EQ(Get(port, upload).status, 200);
    ASSERT_EQ(Get(port, "/lb/" + codes.publicCode + "/add-pipe/Bob/3").status, 404);
    restarted.Signal(SIGTERM);
    EXPECT_EQ(restarted.Wait(), 0);

    // One line per request answered, with the codes masked, one that counts the refused ones,
    // and never a code anywhere. A request's line follows its answer, so only the run that was
    // stopped cleanly is sure to have all of them.
    const std::string log = restarted.Stderr();
    EXPECT_FALSE(Contains(crashedLog, codes)) << "a log holds an access code";
    EXPECT_FALSE(Contains(log, codes)) << "a log holds an access code";
    EXPECT_NE(log.find("GET /lb/<code>/add-pipe/Ann+Lee/12 200 "), std::string::npos);
    EXPECT_NE(log.find("GET /lb/<code>/pipe 200 "), std::string::npos);
    EXPECT_NE(log.find("1 request refused in "), std::string::npos);
    EXPECT_NE(log.find(": 1 answered 404\n"), std::string::npos);
}

TEST_F(LeaderboardServiceProcessTest, StopSignalsShutDownCleanly) {
    const Codes codes = CreateBoard();
    // Both rounds use the same database, so the second also shows that it opens again after the
    // first shutdown.
    for (int signal : {SIGTERM, SIGINT}) {
        ServiceProcess service(ServeArgs(), NextOutput());
        const int port = service.WaitForPort();
        ASSERT_GT(port, 0);
        // A client that keeps its connection open must not hold up the shutdown.
        httplib::Client client("127.0.0.1", port);
        // The client is in scope until the round ends, so its connection is still open while Wait
        // runs. The signal number serves as the level: 15, then 2, and the lower second upload
        // must still answer 200.
        client.set_keep_alive(true);
        ASSERT_EQ(
            client.Get("/lb/" + codes.privateCode + "/add-pipe/Ann/" + std::to_string(signal))
                ->status,
            200);
        service.Signal(signal);
        // Well under the five seconds an idle keep-alive connection may stay open.
        EXPECT_EQ(service.Wait(std::chrono::seconds(4)), 0) << "signal " << signal;
        // The last connection to close folds the log back into the database.
        EXPECT_FALSE(fs::exists(Db().string() + "-wal")) << "signal " << signal;
        EXPECT_FALSE(Contains(service.Stderr(), codes)) << "a log holds an access code";
    }
}

// Exit code 2 goes with arguments or a store that the program refuses, 1 with a store it cannot
// open or reach. The message on stderr must contain `mentions`.
TEST_F(LeaderboardServiceProcessTest, BadCommandLinesExitWithAMessageNamingTheProblem) {
    // Gives rotate-board and delete-entry a real store, so that they fail on the missing board 99
    // or the missing name and not on the database.
    CreateBoard();
    const std::string foreign = (store.scratch.path / "notes.sqlite3").string();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(foreign.c_str(), &db), SQLITE_OK);
    // The table makes this a valid SQLite file that belongs to something else; serve and
    // create-board must both refuse it by its path.
    sqlite3_exec(db, "CREATE TABLE notes (text TEXT)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    const struct {
        std::vector<std::string> args;
        int exitCode;
        std::string mentions;
    } cases[] = {
        {{}, 2, "usage"},
        {{"serve"}, 2, "--db"},
        {{"serve", "--db"}, 2, "--db"},
        {{"serve", "--db", Db().string(), "--port", "eighty"}, 2, "--port"},
        {{"serve", "--db", Db().string(), "--port", "70000"}, 2, "port"},
        {{"serve", "--db", Db().string(), "--upload-burst", "0"}, 2, "burst"},
        {{"serve", "--db", Db().string(), "--upload-rate", "fast"}, 2, "--upload-rate"},
        {{"serve", "--db", Db().string(), "--colour", "blue"}, 2, "--colour"},
        {{"serve", "--db", Db().string(), "--connections-per-address", "0"},
         2,
         "connections per address"},
        {{"create-board", "--db", Db().string(), "--port", "1"}, 2, "--port"},
        {{"publish"}, 2, "publish"},
        {{"serve", "--db", foreign}, 2, foreign},
        {{"create-board", "--db", foreign}, 2, foreign},
        {{"serve", "--db", (store.scratch.path / "missing" / "db.sqlite3").string()},
         1,
         (store.scratch.path / "missing" / "db.sqlite3").string()},
        {{"serve", "--db", Db().string(), "--store", "redis://127.0.0.1"}, 2, "not both"},
        {{"serve", "--store", "http://127.0.0.1:6379"}, 2, "http://127.0.0.1:6379"},
        {{"serve", "--store", "redis://127.0.0.1:70000"}, 2, "port"},
        {{"serve", "--store", "redis://127.0.0.1:6379/x"}, 2, "database"},
        // A password in the address is refused without repeating it.
        {{"serve", "--store", "redis://:hunter2@127.0.0.1"}, 2, "credentials"},
        // Nothing listens on port 1: the operator hears which server could not be reached.
        {{"create-board", "--store", "redis://127.0.0.1:1"}, 1, "redis://127.0.0.1:1/0"},
        {{"rotate-board", "--db", Db().string(), "--board", "99"}, 2, "board 99"},
        {{"rotate-board", "--db", Db().string(), "--board", "first"}, 2, "--board"},
        {{"delete-entry", "--db", Db().string()}, 2, "--name"},
        {{"delete-entry", "--db", Db().string(), "--name", "Nobody"}, 2, "\"Nobody\""},
        {{"create-board", "--db", Db().string(), "--name", "Ann"}, 2, "--name"},
        {{"serve", "--db", Db().string(), "--web-root", (store.scratch.path / "no-site").string()},
         2,
         "--web-root"},
        {{"create-board", "--db", Db().string(), "--web-root", store.scratch.path.string()},
         2,
         "--web-root"},
    };
    for (const auto& c : cases) {
        ServiceProcess run(c.args, NextOutput());
        EXPECT_EQ(run.Wait(), c.exitCode) << c.mentions;
        EXPECT_NE(run.Stderr().find(c.mentions), std::string::npos) << run.Stderr();
        // Checked for every case, though a single one carries this password.
        EXPECT_EQ(run.Stderr().find("hunter2"), std::string::npos) << run.Stderr();
    }
}

// The private code ships inside every client, so a rotation must lock it out of the running
// service at once; the entries stay. delete-entry removes one name and nothing else.
TEST_P(LeaderboardOperatorTest, RotateBoardRefusesOldCodesAtOnceAndDeleteEntryRemovesOneName) {
    const Codes old = CreateBoard();
    ServiceProcess service(ServeArgs(), NextOutput());
    const int port = service.WaitForPort();
    ASSERT_GT(port, 0);
    // The levels are all different, so the order of the rows checked at the end is settled.
    for (const char* entry : {"Ann/5", "Bob/7", "Cy/6"}) {
        ASSERT_EQ(Get(port, "/lb/" + old.privateCode + "/add-pipe/" + entry).status, 200);
    }

    // Runs as a second process on the same store while the service keeps running, so the service
    // has to notice the change by itself.
    const Codes fresh = PrintedCodes(On("rotate-board"));
    EXPECT_TRUE(test::IsPrivateCodeShape(fresh.privateCode)) << "private code malformed";
    EXPECT_TRUE(test::IsPublicCodeShape(fresh.publicCode)) << "public code malformed";
    EXPECT_TRUE(fresh.privateCode != old.privateCode) << "the private code stayed";
    EXPECT_TRUE(fresh.publicCode != old.publicCode) << "the public code stayed";
    // One request without a retry: the old codes must fail on the first try. The new ones may take
    // up to two seconds to be known, so those requests go through AnswerWithin.
    EXPECT_EQ(Get(port, "/lb/" + old.privateCode + "/add-pipe/Eve/9").status, 404);
    EXPECT_EQ(Get(port, "/lb/" + old.publicCode + "/pipe").status, 404);
    EXPECT_EQ(AnswerWithin(2s, port, "/lb/" + fresh.privateCode + "/add-pipe/Dee/4", 200), 200);
    const std::string download = "/lb/" + fresh.publicCode + "/pipe";
    ASSERT_EQ(AnswerWithin(2s, port, download, 200), 200);
    // Ann, Bob, Cy and Dee; Eve's refused upload left no row.
    EXPECT_EQ(Rows(Get(port, download).body).size(), 4u);

    ServiceProcess removed(On("delete-entry", {"--name", "Cy"}), NextOutput());
    EXPECT_EQ(removed.Wait(), 0) << removed.Stderr();
    std::vector<std::string> names;
    for (const auto& row : Rows(Get(port, download).body)) {
        names.push_back(row.at(0));
    }
    // Highest level first: Bob 7, Ann 5, Dee 4, with Cy's 6 gone.
    EXPECT_EQ(names, (std::vector<std::string>{"Bob", "Ann", "Dee"}));
    // Deleting the same name twice is an error, so an operator learns that nothing was removed.
    ServiceProcess again(On("delete-entry", {"--name", "Cy"}), NextOutput());
    EXPECT_EQ(again.Wait(), 2);
    EXPECT_NE(again.Stderr().find("no entry named \"Cy\""), std::string::npos) << again.Stderr();

    service.Signal(SIGTERM);
    EXPECT_EQ(service.Wait(), 0);
    EXPECT_FALSE(Contains(service.Stderr(), old) || Contains(service.Stderr(), fresh))
        << "a log holds an access code";
}

// The program on a Redis of Debian's defaults, which keeps nothing through a crash of its own.
class UnsafeRedisProcessTest : public ProcessFixture {
  protected:
    UnsafeRedisProcessTest() : ProcessFixture(StoreKind::Redis) {}
};

// serve refuses a store that could lose acknowledged uploads: one message naming the setting and
// the option that takes the risk, and status 2.
TEST_F(UnsafeRedisProcessTest, ServeRefusesAStoreThatCouldLoseUploads) {
    CreateBoard();
    ServiceProcess refused(On("serve", {"--port", "0"}), NextOutput());
    EXPECT_EQ(refused.Wait(), 2);
    const std::string errors = refused.Stderr();
    EXPECT_NE(errors.find("appendonly is no"), std::string::npos) << errors;
    EXPECT_NE(errors.find("--accept-upload-loss"), std::string::npos) << errors;
}

// One way Redis goes away and comes back while the service runs.
struct Outage {
    const char* name;
    // The service starts while Redis is away.
    bool atStart;
    // Called with the test's own Redis, so one test body serves each kind of outage.
    std::function<void(soak::RedisProcess&)> begin;
    std::function<void(soak::RedisProcess&)> end;
};

// googletest puts this in the test's name, so it must be unique and made of letters, digits or
// underscores.
std::string OutageName(const testing::TestParamInfo<Outage>& info) {
    return info.param.name;
}

// googletest finds this through the argument's namespace, so it must stay beside Outage. Without
// it a failure would show the struct as raw bytes.
void PrintTo(const Outage& outage, std::ostream* out) {
    *out << outage.name;
}

// The service on a Redis that syncs its file before every answer, as a deployment that promises
// acknowledged uploads survive a crash runs it.
class RedisOutageTest : public ProcessFixture, public ::testing::WithParamInterface<Outage> {
  protected:
    RedisOutageTest() : ProcessFixture(StoreKind::Redis, {.durable = true}) {}
};

INSTANTIATE_TEST_SUITE_P(
    Outages, RedisOutageTest,
    ::testing::Values(
        Outage{"KilledAndRestarted", false, [](auto& redis) { redis.Kill(); },
               [](auto& redis) { redis.Start(); }},
        // Connections are taken but nothing is answered: every wait must end at its timeout.
        Outage{"PausedAndResumed", false, [](auto& redis) { redis.Pause(); },
               [](auto& redis) { redis.Resume(); }},
        Outage{"AwayWhenTheServiceStarts", true, [](auto& redis) { redis.Kill(); },
               [](auto& redis) { redis.Start(); }}),
    OutageName);

// Clients upload ever higher levels through the outage. Meanwhile uploads and downloads answer
// 503 with Retry-After while the service itself stays up; afterwards every upload that was
// answered 200 is on the board, and the log says once that Redis went away and once that it is
// back.
TEST_P(RedisOutageTest, UploadsAnswer503MeanwhileAndNoAcknowledgedOneIsLost) {
    constexpr int kClients = 3;
    const Outage& outage = GetParam();
    // Made before any outage begins, since create-board needs a reachable store.
    const Codes codes = CreateBoard();
    if (outage.atStart) {
        outage.begin(store.Redis());
    }
    std::vector<std::string> args = ServeArgs();
    // Limits this high keep the rate limiter out of the way; the check below accepts no status but
    // 200 and 503.
    args.insert(args.end(), {"--quiet", "--upload-burst", "1e9", "--upload-rate", "1e9"});
    ServiceProcess service(args, NextOutput());
    const int port = service.WaitForPort();
    ASSERT_GT(port, 0);

    // Guards the two maps and withoutRetryAfter while the clients run. After the joins they are
    // read without it.
    std::mutex mutex;
    std::map<std::string, int> acknowledged;
    std::map<int, int> statuses;
    int withoutRetryAfter = 0;
    std::atomic<bool> stop = false;
    // Until these are joined, use EXPECT only: an ASSERT would return early, and destroying a
    // running std::thread ends the whole program.
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            const std::string name = "client" + std::to_string(c);
            // A refused level is not tried again. If 7 answers 200, 8 and 9 answer 503 and 10
            // answers 200, the acknowledged level goes from 7 to 10.
            for (int level = 1; !stop; ++level) {
                const test::Reply reply = Get(port, "/lb/" + codes.privateCode + "/add-pipe/" +
                                                        name + "/" + std::to_string(level));
                // Locked after the answer has arrived, so a slow request does not hold up the
                // other clients.
                std::lock_guard lock(mutex);
                ++statuses[reply.status];
                withoutRetryAfter += reply.status == 503 && reply.retryAfter.empty();
                if (reply.status == 200) {
                    acknowledged[name] = level;
                }
            }
        });
    }
    const auto count = [&](int status) {
        std::lock_guard lock(mutex);
        // Adds a zero entry for a status not seen yet. That is harmless because it is asked for
        // 200 and 503 alone, which the final check allows.
        return statuses[status];
    };
    const auto awaitCount = [&](int status, int atLeast) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (count(status) < atLeast && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(5ms);
        }
        // Counts again, so a target reached just as the deadline passed still succeeds.
        return count(status) >= atLeast;
    };
    const std::string download = "/lb/" + codes.publicCode + "/pipe";
    if (!outage.atStart) {
        EXPECT_TRUE(awaitCount(200, 50)) << "uploads before the outage";
        outage.begin(store.Redis());
    }
    EXPECT_TRUE(awaitCount(503, 3)) << "uploads during the outage";
    // The health answer must not depend on Redis, while a download at the same moment has to fail.
    EXPECT_EQ(Get(port, "/health").status, 200);
    EXPECT_EQ(Get(port, download).status, 503);
    outage.end(store.Redis());
    // Taken after Redis is back, so the 50 further uploads show recovery and not earlier
    // successes.
    const int before = count(200);
    EXPECT_TRUE(awaitCount(200, before + 50)) << "uploads after the outage";
    stop = true;
    for (std::thread& client : clients) {
        client.join();
    }

    // Get reports -1 when no answer came, so a dropped connection fails here too.
    for (const auto& [status, times] : statuses) {
        EXPECT_TRUE(status == 200 || status == 503) << times << " uploads answered " << status;
    }
    EXPECT_EQ(withoutRetryAfter, 0);
    const test::Reply board = Get(port, download);
    ASSERT_EQ(board.status, 200);
    std::map<std::string, int> stored;
    for (const auto& row : Rows(board.body)) {
        stored[row.at(0)] = std::stoi(row.at(1));
    }
    for (const auto& [name, level] : acknowledged) {
        // At least, not equal: an upload may be stored although its client was answered 503. A
        // name missing from the board reads as 0, below the first level of 1, and so fails.
        EXPECT_GE(stored[name], level) << name << ": an acknowledged upload was lost";
    }

    service.Signal(SIGTERM);
    EXPECT_EQ(service.Wait(), 0);
    const std::string log = service.Stderr();
    const auto lines = [&](const std::string& text) {
        std::size_t found = 0;
        for (std::size_t at = log.find(text); at != std::string::npos;
             at = log.find(text, at + 1)) {
            ++found;
        }
        return found;
    };
    // Exactly one line, however many requests failed during the outage.
    EXPECT_EQ(lines("answer 503 while it is away"), 1u) << log;
    EXPECT_EQ(lines(store.Redis().Url() + "/0 is back"), 1u) << log;
    EXPECT_FALSE(Contains(log, codes)) << "a log holds an access code";
}

}  // namespace
}  // namespace server
