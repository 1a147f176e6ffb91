#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/server/leaderboard_test_support.h"
#include "tests/server/service_process.h"

namespace server {
namespace {

namespace fs = std::filesystem;

using test::Get;
using test::Rows;
using test::ServiceProcess;

struct Codes {
    std::string privateCode;
    std::string publicCode;
};

// Runs the real program against a database in a scratch folder. Assertions never print a code
// or a log that might hold one.
class LeaderboardServiceProcessTest : public ::testing::Test {
  protected:
    fs::path Db() const { return scratch.path / "leaderboard.sqlite3"; }
    fs::path NextOutput() { return scratch.path / ("run" + std::to_string(++runs)); }

    std::vector<std::string> ServeArgs() const {
        return {"serve", "--db", Db().string(), "--bind", "127.0.0.1", "--port", "0"};
    }

    // Runs create-board and reads the two codes from its output.
    Codes CreateBoard() {
        ServiceProcess run({"create-board", "--db", Db().string()}, NextOutput());
        EXPECT_EQ(run.Wait(), 0);
        const std::string out = run.Stdout();
        Codes codes;
        for (const auto& row : Rows(out)) {
            const std::string& line = row.front();
            const std::size_t equals = line.find('=');
            const std::string key = line.substr(0, equals);
            const std::string value = equals == std::string::npos ? "" : line.substr(equals + 1);
            (key == "private_code" ? codes.privateCode : codes.publicCode) = value;
        }
        EXPECT_EQ(Rows(out).size(), 2u);
        EXPECT_FALSE(Contains(run.Stderr(), codes)) << "create-board's stderr holds a code";
        return codes;
    }

    static bool Contains(const std::string& text, const Codes& codes) {
        return text.find(codes.privateCode) != std::string::npos ||
               text.find(codes.publicCode) != std::string::npos;
    }

    test::ScratchFolder scratch;
    int runs = 0;
};

TEST_F(LeaderboardServiceProcessTest, CreateBoardPrintsCodesOfTheRightShapes) {
    const Codes first = CreateBoard();
    const Codes second = CreateBoard();
    EXPECT_TRUE(test::IsPrivateCodeShape(first.privateCode)) << "private code malformed";
    EXPECT_TRUE(test::IsPublicCodeShape(first.publicCode)) << "public code malformed";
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

    // One line per request, with the codes masked, and never a code anywhere. A request's line
    // follows its answer, so only the run that was stopped cleanly is sure to have all of them.
    const std::string log = restarted.Stderr();
    EXPECT_FALSE(Contains(crashedLog, codes)) << "a log holds an access code";
    EXPECT_FALSE(Contains(log, codes)) << "a log holds an access code";
    EXPECT_NE(log.find("GET /lb/<code>/add-pipe/Ann+Lee/12 200 "), std::string::npos);
    EXPECT_NE(log.find("GET /lb/<code>/pipe 200 "), std::string::npos);
    EXPECT_NE(log.find("GET /lb/<code>/add-pipe/Bob/3 404 "), std::string::npos);
}

TEST_F(LeaderboardServiceProcessTest, StopSignalsShutDownCleanly) {
    const Codes codes = CreateBoard();
    for (int signal : {SIGTERM, SIGINT}) {
        ServiceProcess service(ServeArgs(), NextOutput());
        const int port = service.WaitForPort();
        ASSERT_GT(port, 0);
        // A client that keeps its connection open must not hold up the shutdown.
        httplib::Client client("127.0.0.1", port);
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

TEST_F(LeaderboardServiceProcessTest, BadCommandLinesExitWithAMessageNamingTheProblem) {
    const std::string foreign = (scratch.path / "notes.sqlite3").string();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(foreign.c_str(), &db), SQLITE_OK);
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
        {{"serve", "--db", Db().string(), "--port", "70000"}, 1, "port"},
        {{"serve", "--db", Db().string(), "--upload-burst", "0"}, 1, "burst"},
        {{"serve", "--db", Db().string(), "--upload-rate", "fast"}, 2, "--upload-rate"},
        {{"serve", "--db", Db().string(), "--colour", "blue"}, 2, "--colour"},
        {{"serve", "--db", Db().string(), "--connections-per-address", "0"},
         1,
         "connections per address"},
        {{"create-board", "--db", Db().string(), "--port", "1"}, 2, "--port"},
        {{"publish"}, 2, "publish"},
        {{"serve", "--db", foreign}, 2, foreign},
        {{"create-board", "--db", foreign}, 2, foreign},
        {{"serve", "--db", (scratch.path / "missing" / "db.sqlite3").string()},
         1,
         (scratch.path / "missing" / "db.sqlite3").string()},
        {{"serve", "--db", Db().string(), "--web-root", (scratch.path / "no-site").string()},
         2,
         "--web-root"},
        {{"create-board", "--db", Db().string(), "--web-root", scratch.path.string()},
         2,
         "--web-root"},
    };
    for (const auto& c : cases) {
        ServiceProcess run(c.args, NextOutput());
        EXPECT_EQ(run.Wait(), c.exitCode) << c.mentions;
        EXPECT_NE(run.Stderr().find(c.mentions), std::string::npos) << run.Stderr();
    }
}

}  // namespace
}  // namespace server
