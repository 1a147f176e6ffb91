/*
 * Runs the service program itself, as a child process, against a SQLite file and a Redis server in
 * turn. Each test gets a fresh store, builds command lines with On or Serve and starts them as a
 * ServiceProcess; tests of a running service speak HTTP to the port it reports. Exit codes and
 * captured output are judged once the process has ended. One board is made through the command
 * line, another is put straight into the store to give it a level table the verifier does not
 * play.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "replay/replay_codec.h"
#include "server/board_codes.h"
#include "tests/server/leaderboard_test_support.h"
#include "tests/server/service_process.h"
#include "tests/server/test_store.h"
#include "tests/server/verified_service.h"

namespace server {
namespace {

using test::Rows;
using test::ServiceProcess;
using test::StoreKind;

// Matches may overlap, as the search goes on one character after each find: aa is found twice in
// aaa.
std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++found;
    }
    return found;
}

// The real program on either store, with the real verifier beside it. Assertions never print a
// code, a key or a log that might hold one.
class VerifiedServiceProcessTest : public ::testing::TestWithParam<StoreKind> {
  protected:
    VerifiedServiceProcessTest() : store(GetParam()) {}

    // The counter grows first, so the stems are run1, run2 and so on, and a later process does not
    // write over an earlier one's output.
    std::filesystem::path NextOutput() {
        return store.scratch.path / ("run" + std::to_string(++runs));
    }
    // Puts the command first, then the option naming the store, then the rest; ServiceProcess adds
    // the program in front.
    std::vector<std::string> On(const std::string& command, std::vector<std::string> more) const {
        std::vector<std::string> args = {command};
        const std::vector<std::string> where = store.Args();
        args.insert(args.end(), where.begin(), where.end());
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    std::vector<std::string> Serve() const {
        // Port 0 has the system pick a free port, which WaitForPort then finds out.
        std::vector<std::string> more = {"--port",      "0", "--verifier", BRIMTOL_VERIFIER_BINARY,
                                         "--verifiers", "1"};
        const std::vector<std::string> served = store.ServeArgs();
        more.insert(more.end(), served.begin(), served.end());
        return On("serve", more);
    }

    test::TestStore store;
    int runs = 0;
};

INSTANTIATE_TEST_SUITE_P(BothStores, VerifiedServiceProcessTest,
                         ::testing::Values(StoreKind::Sqlite, StoreKind::Redis),
                         test::StoreKindName);

// create-board --verified keeps the table the verifier plays; serve plays replays on it; the log
// names the routes and never a code or a key.
TEST_P(VerifiedServiceProcessTest, AVerifiedBoardTakesReplaysAndItsLogKeepsTheSecrets) {
    ServiceProcess create(On("create-board", {"--verified", "--verifier", BRIMTOL_VERIFIER_BINARY}),
                          NextOutput());
    ASSERT_EQ(create.Wait(), 0) << create.Stderr();
    std::string privateCode;
    std::string publicCode;
    // A row that does not start with private_code= is taken for the public code, so the command's
    // output has to hold just these two.
    for (const auto& row : Rows(create.Stdout())) {
        const std::string& line = row.front();
        (line.starts_with("private_code=") ? privateCode : publicCode) =
            line.substr(line.find('=') + 1);
    }
    EXPECT_NE(create.Stderr().find("added verified board 1"), std::string::npos);

    const std::string replay = test::RecordBotReplay(store.scratch.path, 1);
    ServiceProcess service(Serve(), NextOutput());
    const int port = service.WaitForPort();
    ASSERT_GT(port, 0);
    const test::Reply issued = test::Post(port, "/lb/" + privateCode + "/player-key", "");
    ASSERT_EQ(issued.status, 200);
    const std::string key = nlohmann::json::parse(issued.body)["key"].get<std::string>();
    const std::string body = nlohmann::json{{"key", key}, {"replay", replay}}.dump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(test::Post(port, "/lb/" + privateCode + "/replay", body).status, 200);
    // The name given here is the one the replay is fetched by below.
    EXPECT_EQ(test::Post(port, "/lb/" + privateCode + "/player-name",
                         nlohmann::json{{"key", key}, {"name", "Ann"}}.dump())
                  .status,
              200);
    std::string error;
    // Compares the decoded replays, so the stored copy may be encoded differently as long as it
    // decodes to the same.
    EXPECT_EQ(brimtol::ReplayCodec::Decode(
                  test::Get(port, "/lb/" + publicCode + "/replay/Ann").body, error),
              brimtol::ReplayCodec::Decode(replay, error));
    // The log is read after the exit, when it is complete.
    service.Signal(SIGTERM);
    EXPECT_EQ(service.Wait(), 0);

    const std::string log = service.Stderr();
    for (const std::string& secret : {privateCode, publicCode, key}) {
        EXPECT_EQ(log.find(secret), std::string::npos) << "the log holds a code or a key";
    }
    // Each request must leave exactly one such line. The space after 200 ends the status, and the
    // player's name stays readable while the code is replaced.
    for (const char* line :
         {"POST /lb/<code>/player-key 200 ", "POST /lb/<code>/replay 200 ",
          "POST /lb/<code>/player-name 200 ", "GET /lb/<code>/replay/Ann 200 "}) {
        EXPECT_EQ(Count(log, line), 1u) << line;
    }
}

// A board never verifies against a table it was not made with: its replays answer 503, and the
// service says why once.
TEST_P(VerifiedServiceProcessTest, ABoardOfAnotherTableAnswersReplays503AndTheLogSaysWhyOnce) {
    // Adds the board directly, so that the test chooses its table. The opened store is a
    // temporary, closed before the service starts.
    const StoredBoard board = store.Open()->AddBoard(
        BoardCodes::NewPrivateCode(), BoardCodes::NewPublicCode(), std::string("0123456789abcdef"));
    const std::string replay = test::RecordBotReplay(store.scratch.path, 1);
    ServiceProcess service(Serve(), NextOutput());
    const int port = service.WaitForPort();
    ASSERT_GT(port, 0);
    const test::Reply issued = test::Post(port, "/lb/" + board.privateCode + "/player-key", "");
    ASSERT_EQ(issued.status, 200) << "keys are given whatever the table";
    const std::string body = nlohmann::json{
        {"key", nlohmann::json::parse(issued.body)["key"]},
        {"replay", replay}}.dump();
    // Two refusals, so that a message logged for each would be counted twice.
    for (int i = 0; i < 2; ++i) {
        const test::Reply refused = test::Post(port, "/lb/" + board.privateCode + "/replay", body);
        EXPECT_EQ(refused.status, 503);
        EXPECT_FALSE(refused.retryAfter.empty());
    }
    service.Signal(SIGTERM);
    EXPECT_EQ(service.Wait(), 0);
    // The text stops before the verifier's own table, which the test does not know.
    EXPECT_EQ(Count(service.Stderr(),
                    "was made on level table 0123456789abcdef, but the verifier "
                    "plays table "),
              1u)
        << service.Stderr();
}

TEST_P(VerifiedServiceProcessTest, BadVerifierOptionsExitWithAMessageNamingThem) {
    const std::string missing = (store.scratch.path / "no-verifier").string();
    // /bin/true exits with success but prints no identity, --verifier needs --verified on
    // create-board, and serve does not take --verified.
    const struct {
        std::vector<std::string> args;
        std::string mentions;
    } cases[] = {
        {On("create-board", {"--verified", "--verifier", missing}), missing},
        {On("create-board", {"--verified", "--verifier", "/bin/true"}), "/bin/true --identity"},
        {On("create-board", {"--verifier", BRIMTOL_VERIFIER_BINARY}), "--verified"},
        {On("serve", {"--verifiers", "0"}), "--verifiers"},
        {On("serve", {"--verify-queue", "some"}), "--verify-queue"},
        {On("serve", {"--verify-cpu-ms", "0"}), "verify CPU time"},
        {On("serve", {"--verified"}), "--verified"},
    };
    for (const auto& c : cases) {
        ServiceProcess run(c.args, NextOutput());
        // No signal is sent, so the program has to end by itself, with status 2 for a bad option.
        EXPECT_EQ(run.Wait(), 2) << c.mentions;
        EXPECT_NE(run.Stderr().find(c.mentions), std::string::npos) << run.Stderr();
    }
    EXPECT_TRUE(store.Open()->Boards().empty()) << "a refused command made a board";
}

}  // namespace
}  // namespace server
