#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "replay/replay_codec.h"
#include "server/leaderboard_server.h"
#include "tests/server/leaderboard_test_support.h"
#include "tests/server/test_store.h"
#include "tests/server/verified_service.h"

namespace server {
namespace {

using namespace std::chrono_literals;
using brimtol::Replay;
using brimtol::ReplayCodec;
using test::Reply;
using test::Rows;
using test::StoreKind;
using test::VerifiedService;

Replay Decoded(const std::string& text) {
    std::string error;
    std::optional<Replay> replay = ReplayCodec::Decode(text, error);
    EXPECT_TRUE(replay.has_value()) << error;
    return replay.value_or(Replay{});
}

// The replay with one hold moved by a few frames so that, played by the real verifier, it no
// longer completes its level; "" when no such move was found.
std::string WithAHoldMovedToFail(const std::filesystem::path& scratch, const std::string& text) {
    const Replay replay = Decoded(text);
    for (std::size_t hold = 0; hold < replay.holds.size(); ++hold) {
        for (const std::int64_t by : {4, 8, 16, 32, -4, -8}) {
            Replay moved = replay;
            Replay::Hold& shifted = moved.holds[hold];
            shifted.begin = std::max<std::int64_t>(shifted.begin + by, 0);
            shifted.end = std::clamp<std::int64_t>(shifted.end + by, shifted.begin, moved.frames);
            const std::string candidate = ReplayCodec::EncodeText(moved);
            std::string error;
            if (!ReplayCodec::Decode(candidate, error)) {
                continue;
            }
            const nlohmann::json verdict = test::PlayWithVerifier(scratch, candidate);
            if (verdict.is_object() && verdict.value("result", "") != "completed") {
                return candidate;
            }
        }
    }
    return {};
}

// A verified board on either store, served with the real verifier, and the game's bot replays of
// the first levels recorded by the real game.
class VerifiedBoardTest : public ::testing::TestWithParam<StoreKind> {
  protected:
    VerifiedBoardTest() : store(GetParam()) {}

    void SetUp() override {
        for (const int level : {1, 2, 3}) {
            bot[level] = test::RecordBotReplay(scratch(), level);
            ASSERT_FALSE(bot[level].empty()) << "the game recorded no replay of level " << level;
        }
    }

    // The service with `change` made to its options.
    void Serve(const std::function<void(LeaderboardServer::Options&)>& change = {}) {
        service.reset();
        LeaderboardServer::Options options = store.Options();
        options.uploadBurst = 1e9;
        options.uploadRate = 1e9;
        if (change) {
            change(options);
        }
        service = std::make_unique<VerifiedService>(options);
    }

    const std::filesystem::path& scratch() const { return store.scratch.path; }

    test::TestStore store;
    std::unique_ptr<VerifiedService> service;
    std::map<int, std::string> bot;
};

INSTANTIATE_TEST_SUITE_P(BothStores, VerifiedBoardTest,
                         ::testing::Values(StoreKind::Sqlite, StoreKind::Redis),
                         test::StoreKindName);

// The whole way of one level: a key, a replay too early for its playing time, the same replay
// once the time has passed, the same again, a name, the board, and the stored replay.
TEST_P(VerifiedBoardTest, ABotReplayRaisesItsEntryOnceItsPlayingTimeHasPassed) {
    Serve();
    const std::string key = service->NewKey();
    ASSERT_EQ(key.size(), 43u);
    EXPECT_TRUE(key != service->NewKey()) << "two keys alike";

    const Reply early = service->Upload(key, bot[1]);
    EXPECT_EQ(early.status, 429) << early.body;
    EXPECT_GE(std::atoi(early.retryAfter.c_str()), 1);
    EXPECT_EQ(service->LevelOf(key), 1) << "a refused replay raised the entry";
    std::this_thread::sleep_for(std::chrono::seconds(std::atoi(early.retryAfter.c_str())));

    const Reply raised = service->Upload(key, bot[1]);
    EXPECT_EQ(raised.status, 200) << raised.body;
    EXPECT_EQ(raised.contentType, "application/json");
    EXPECT_EQ(raised.body, R"({"level":2})");
    const Reply again = service->Upload(key, bot[1]);
    EXPECT_EQ(again.status, 409);
    EXPECT_EQ(again.body, "the entry is at level 2; this replay plays level 1\n");

    EXPECT_EQ(Rows(service->Download().body).size(), 0u) << "a nameless entry is listed";
    const Reply named = service->Name(key, "Ann Lee");
    EXPECT_EQ(named.status, 200) << named.body;
    EXPECT_EQ(named.body, R"({"name":"Ann Lee","level":2})");
    const auto rows = Rows(service->Download().body);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at(0), "Ann Lee");
    EXPECT_EQ(rows[0].at(1), "2");

    const Reply stored = service->ReplayOf("Ann%20Lee");
    ASSERT_EQ(stored.status, 200);
    EXPECT_EQ(stored.contentType, "text/plain; charset=utf-8");
    EXPECT_EQ(Decoded(stored.body), Decoded(bot[1]));
    EXPECT_EQ(test::PlayWithVerifier(scratch(), stored.body).value("result", ""), "completed");
}

TEST_P(VerifiedBoardTest, ReplaysThatProveNothingAreRefusedAndChangeNothing) {
    Serve();
    const std::string key = service->AgedKey();
    ASSERT_EQ(service->Name(key, "Ann").status, 200);
    const std::string moved = WithAHoldMovedToFail(scratch(), bot[1]);
    ASSERT_FALSE(moved.empty()) << "no move of a hold stops the bot's replay from completing";
    const auto altered = [&](const std::function<void(Replay&)>& change) {
        Replay replay = Decoded(bot[1]);
        change(replay);
        return ReplayCodec::EncodeText(replay);
    };
    const std::string tooLong = altered([](Replay& replay) {
        replay.frames = 36001;
        replay.holds.clear();
    });
    const struct {
        const char* what;
        std::string replay;
        int status;
        std::string says;
    } cases[] = {
        {"a later level", bot[3], 409, "the entry is at level 1; this replay plays level 3\n"},
        {"a hold moved", moved, 422, "the replay does not complete level 1\n"},
        {"no replay", "a replay, honest", 400, "replay: not a replay\n"},
        {"a cut replay", bot[1].substr(0, 20), 400, "replay: truncated\n"},
        {"another step", altered([](Replay& replay) { replay.frameStep = 1.0 / 30.0; }), 422,
         "the replay was not played at the standard frame step\n"},
        {"another table", altered([](Replay& replay) { replay.levelTableId ^= 1; }), 422,
         "the replay was made on another level table than this board's\n"},
        {"other rules", altered([](Replay& replay) { ++replay.rulesVersion; }), 422,
         "the replay was made under the game's rules version 2; this service plays version 1\n"},
        {"too long", tooLong, 422, "the replay cannot be played: longer than 36000 frames\n"},
    };
    const std::string board = service->Download().body;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Reply reply = service->Upload(key, c.replay);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.body, c.says);
        EXPECT_EQ(service->LevelOf(key), 1);
    }
    EXPECT_EQ(service->Download().body, board);
    EXPECT_EQ(service->ReplayOf("Ann").status, 404) << "a name at level 1 has no replay";
}

TEST_P(VerifiedBoardTest, RequestsWithoutTheirKeyOrBodyAreRefused) {
    Serve();
    const std::string replayPath = "/lb/" + service->board.privateCode + "/replay";
    const std::string namePath = "/lb/" + service->board.privateCode + "/player-name";
    const std::string stranger = PlayerKeys::NewKey();
    const struct {
        const char* what;
        const std::string& path;
        std::string body;
        std::string contentType;
        int status;
    } cases[] = {
        {"no key", replayPath, nlohmann::json{{"replay", bot[1]}}.dump(), "application/json", 401},
        {"an empty key", namePath, R"({"key":"","name":"Ann"})", "application/json", 401},
        {"a key never issued", replayPath,
         nlohmann::json{{"key", stranger}, {"replay", bot[1]}}.dump(), "application/json", 403},
        {"a key of another shape", namePath, R"({"key":"k","name":"Ann"})", "application/json",
         403},
        {"no JSON", replayPath, "key=k&replay=r", "application/json", 400},
        {"JSON as text", namePath, R"({"key":"k","name":"Ann"})", "text/plain", 400},
        {"a number for a name", namePath, R"({"key":"k","name":7})", "application/json", 400},
        {"a member more", namePath, R"({"key":"k","name":"Ann","level":9})", "application/json",
         400},
        {"no name", namePath, nlohmann::json{{"key", stranger}}.dump(), "application/json", 400},
        {"an array", replayPath, "[]", "application/json", 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Reply reply = test::Post(service->port, c.path, c.body, c.contentType);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(std::count(reply.body.begin(), reply.body.end(), '\n'), 1) << "one line";
    }
    EXPECT_EQ(
        test::Post(service->port, "/lb/" + service->board.privateCode + "/player-key", "x").status,
        400);
    EXPECT_EQ(Rows(service->Download().body).size(), 0u);
}

// A name belongs to the key that attached it; a key holds one name; names obey the board's rules
// and compare as classic uploads compare them. Deleting the name's entry takes its key with it.
TEST_P(VerifiedBoardTest, NamesBelongToTheKeysThatTookThem) {
    Serve();
    const std::string ann = service->AgedKey();
    const std::string bob = service->AgedKey();
    const std::string nameless = service->AgedKey();
    const struct {
        const std::string& key;
        std::string name;
        int status;
        std::string says;
    } steps[] = {
        {ann, "Ann", 200, R"({"name":"Ann","level":1})"},
        {ann, "Ann", 200, R"({"name":"Ann","level":1})"},
        {ann, "Anne", 409, "the key's entry has another name\n"},
        {bob, "Ann", 409, "name: taken by another entry\n"},
        {bob, "Ann ", 422, "name: starts or ends with a space\n"},
        {bob, "A|b", 422, "name: contains \"|\", a line break or a control character\n"},
        {bob, "ann", 200, R"({"name":"ann","level":1})"},
    };
    for (const auto& step : steps) {
        const Reply reply = service->Name(step.key, step.name);
        EXPECT_EQ(reply.status, step.status) << step.name;
        EXPECT_EQ(reply.body, step.says) << step.name;
    }
    ASSERT_EQ(service->UploadWhenDue(ann, bot[1]).status, 200);
    std::vector<std::string> listed;
    for (const auto& row : Rows(service->Download().body)) {
        listed.push_back(row.at(0) + "|" + row.at(1));
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"Ann|2", "ann|1"}));

    ASSERT_EQ(service->service->DeleteEntry(std::nullopt, "Ann"), std::optional<bool>(true));
    EXPECT_EQ(service->Upload(ann, bot[2]).status, 403) << "the deleted entry's key still counts";
    EXPECT_EQ(service->ReplayOf("Ann").status, 404);
    EXPECT_EQ(service->Name(nameless, "Ann").status, 200) << "the deleted name is not free";
}

// Levels rise one at a time: the replay of each level raises the entry to the next, and uploads
// of one replay at once, through one service or two on one Redis, raise it once.
TEST_P(VerifiedBoardTest, LevelsRiseOneAtATimeAndOnceForManyUploadsOfOneReplay) {
    // Room for every upload at once, whatever the machine's processors.
    const auto roomy = [](LeaderboardServer::Options& options) {
        options.verifiers = 2;
        options.verifyQueue = 8;
    };
    Serve(roomy);
    std::unique_ptr<LeaderboardServer> second;
    int secondPort = service->port;
    if (GetParam() == StoreKind::Redis) {
        LeaderboardServer::Options options = store.Options();
        options.verifier = BRIMTOL_VERIFIER_BINARY;
        options.uploadBurst = options.uploadRate = 1e9;
        roomy(options);
        second = std::make_unique<LeaderboardServer>(options);
        secondPort = second->Start();
    }
    const std::string key = service->AgedKey();
    constexpr int kUploads = 8;
    for (const int level : {1, 2, 3}) {
        std::vector<int> statuses(kUploads, 0);
        std::vector<std::thread> uploads;
        for (int i = 0; i < kUploads; ++i) {
            uploads.emplace_back([&, i] {
                statuses[i] =
                    test::Post(i % 2 == 0 ? service->port : secondPort,
                               "/lb/" + service->board.privateCode + "/replay",
                               nlohmann::json{{"key", key}, {"replay", bot[level]}}.dump())
                        .status;
            });
        }
        for (std::thread& upload : uploads) {
            upload.join();
        }
        EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 200), 1) << "level " << level;
        EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 409), kUploads - 1)
            << "level " << level;
        EXPECT_EQ(service->LevelOf(key), level + 1);
    }
}

// With one verifier and no queue, a replay that finds it busy is refused at once with 503 and
// Retry-After, and the one it plays is answered as ever. The verifier is held stopped with the
// first replay in its input, so the test needs no race.
TEST_P(VerifiedBoardTest, ReplaysBeyondTheQueueAnswer503WithRetryAfter) {
    Serve([](LeaderboardServer::Options& options) {
        options.verifiers = 1;
        options.verifyQueue = 0;
    });
    const std::vector<pid_t> verifiers = test::VerifierChildren();
    ASSERT_EQ(verifiers.size(), 1u);
    const std::string first = service->AgedKey();
    const std::string second = service->AgedKey();
    kill(verifiers[0], SIGSTOP);
    std::thread played([&] { EXPECT_EQ(service->Upload(first, bot[1]).status, 200); });
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (test::UnreadInput(verifiers[0]) <= 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    const Reply refused = service->Upload(second, bot[1]);
    kill(verifiers[0], SIGCONT);
    played.join();
    EXPECT_EQ(refused.status, 503) << refused.body;
    EXPECT_FALSE(refused.retryAfter.empty());
    EXPECT_EQ(service->LevelOf(second), 1);
    EXPECT_EQ(service->UploadWhenDue(second, bot[1]).status, 200);
}

// A replay that cannot fit in its key's time yet is refused from its own frame count, before any
// verifier plays it: with the only verifier stopped, the answer still comes at once.
TEST_P(VerifiedBoardTest, AReplayTooSoonCostsNoVerifierTime) {
    Serve([](LeaderboardServer::Options& options) { options.verifiers = 1; });
    const std::vector<pid_t> verifiers = test::VerifierChildren();
    ASSERT_EQ(verifiers.size(), 1u);
    const std::string key = service->NewKey();
    kill(verifiers[0], SIGSTOP);
    const Reply early = service->Upload(key, bot[1]);
    kill(verifiers[0], SIGCONT);
    EXPECT_EQ(early.status, 429) << early.body;
    EXPECT_EQ(test::UnreadInput(verifiers[0]), 0) << "the verifier was handed the replay";
    EXPECT_EQ(service->UploadWhenDue(key, bot[1]).status, 200);
}

// A verifier that dies while it holds a replay, or stalls past the deadline, costs that upload a
// 422; the service answers on, and the next replay is played by a fresh verifier.
TEST_P(VerifiedBoardTest, AVerifierThatDiesOrStallsCostsOneUploadA422) {
    Serve([](LeaderboardServer::Options& options) {
        options.verifiers = 1;
        // A wall deadline of 4 x 250 ms + 1 s.
        options.verifyCpuMs = 250;
    });
    const struct {
        const char* what;
        int signal;
        std::string says;
    } cases[] = {
        {"killed", SIGKILL,
         "the replay could not be played (the verifier ended while playing it)\n"},
        {"stalled", SIGSTOP, "the replay could not be played within its time\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<pid_t> verifiers = test::VerifierChildren();
        ASSERT_EQ(verifiers.size(), 1u);
        const std::string key = service->AgedKey();
        kill(verifiers[0], SIGSTOP);
        Reply lost;
        std::thread upload([&] { lost = service->Upload(key, bot[1]); });
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (test::UnreadInput(verifiers[0]) <= 0 &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
        if (c.signal != SIGSTOP) {
            kill(verifiers[0], c.signal);
        }
        upload.join();
        EXPECT_EQ(lost.status, 422);
        EXPECT_EQ(lost.body, c.says);
        EXPECT_EQ(test::Get(service->port, "/health").status, 200);
        EXPECT_EQ(service->Upload(key, bot[1]).status, 200) << "no fresh verifier took over";
        EXPECT_EQ(test::VerifierChildren().size(), 1u) << "the lost verifier was not reaped";
    }
}

// Each verifier holds its two pipes to the service and /dev/null for its errors, nothing of the
// service's (its sockets, its database), dumps no core and, outside a sanitizer's build, maps at
// most 1 GiB.
TEST(VerifierConfinementTest, VerifiersHoldOnlyTheirPipes) {
    test::TestStore store(StoreKind::Sqlite);
    LeaderboardServer::Options options = store.Options();
    options.verifiers = 2;
    const VerifiedService service(options);
    const std::vector<pid_t> verifiers = test::VerifierChildren();
    ASSERT_EQ(verifiers.size(), 2u);
    for (const pid_t pid : verifiers) {
        const std::filesystem::path proc = "/proc/" + std::to_string(pid);
        std::map<std::string, std::string> held;
        for (const auto& fd : std::filesystem::directory_iterator(proc / "fd")) {
            held[fd.path().filename().string()] =
                std::filesystem::read_symlink(fd.path()).string().substr(0, 5);
        }
        EXPECT_EQ(held, (std::map<std::string, std::string>{
                            {"0", "pipe:"}, {"1", "pipe:"}, {"2", "/dev/"}}));
        const std::string limits = test::ReadText(proc / "limits");
        EXPECT_NE(limits.find("Max core file size        0                    0 "),
                  std::string::npos)
            << limits;
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        EXPECT_NE(limits.find("Max address space         1073741824           1073741824 "),
                  std::string::npos)
            << limits;
#endif
    }
}

// What a verified board answers that a classic one does not, and the other way round; a classic
// board's own routes answer as they always did (the classic tests hold them to it).
TEST_P(VerifiedBoardTest, EachKindOfBoardRefusesTheOthersRoutes) {
    Serve();
    const LeaderboardServer::Board classic = service->service->CreateBoard();
    const int port = service->port;
    const auto post = [&](const LeaderboardServer::Board& board, const std::string& route,
                          const std::string& body) {
        return test::Post(port, "/lb/" + board.privateCode + "/" + route, body);
    };
    const std::string key = service->AgedKey();
    for (const char* route : {"player-key", "player-name", "replay"}) {
        const Reply refused = post(classic, route, "");
        EXPECT_EQ(refused.status, 403) << route;
        EXPECT_EQ(refused.body, "this board is not verified\n") << route;
        EXPECT_EQ(test::Get(port, "/lb/" + service->board.privateCode + "/" + route).status, 405)
            << route;
    }
    EXPECT_EQ(test::Get(port, "/lb/" + classic.publicCode + "/replay/Ann").status, 404);
    EXPECT_EQ(test::Get(port, "/lb/" + classic.privateCode + "/add-pipe/Ann/3").status, 200);

    const Reply upload = test::Get(port, "/lb/" + service->board.privateCode + "/add-pipe/Ann/3");
    EXPECT_EQ(upload.status, 403);
    EXPECT_EQ(upload.body, "this board raises levels only through replays\n");
    EXPECT_EQ(post(service->board, "player-key", "").status, 200);
    EXPECT_EQ(test::Post(port, "/lb/" + classic.publicCode + "/player-key", "").status, 404);

    // A replay's body may be four times as long as any other request's.
    const std::string padded = bot[1] + std::string(12000, ' ');
    EXPECT_EQ(service->Upload(key, padded).status, 200);
    EXPECT_EQ(service->Upload(key, bot[1] + std::string(17000, ' ')).status, 413);
    EXPECT_EQ(service->Name(key, std::string(5000, 'x')).status, 413);
}

// An old board file (as services before verified boards wrote it) keeps its boards and entries
// and takes a verified board beside them; until it does, it keeps its shape.
TEST(VerifiedBoardFileTest, AnOldBoardFileTakesAVerifiedBoardBesideItsClassicOnes) {
    test::ScratchFolder scratch;
    const std::filesystem::path db = scratch.path / "old.sqlite3";
    sqlite3* file = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &file), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(file,
                     "CREATE TABLE boards (id INTEGER PRIMARY KEY, private_code TEXT NOT NULL "
                     "UNIQUE, public_code TEXT NOT NULL UNIQUE) STRICT;"
                     "CREATE TABLE entries (board INTEGER NOT NULL REFERENCES boards (id), name "
                     "TEXT NOT NULL, level INTEGER NOT NULL, updated INTEGER NOT NULL, PRIMARY KEY "
                     "(board, name)) STRICT, WITHOUT ROWID;"
                     "CREATE INDEX entries_by_rank ON entries (board, level DESC, updated);",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(file);
    LeaderboardServer::Options options{.db = db, .log = false};
    options.verifier = BRIMTOL_VERIFIER_BINARY;
    {
        LeaderboardServer service(options);
        const LeaderboardServer::Board classic = service.EnsureBoard();
        const int port = service.Start();
        ASSERT_EQ(test::Get(port, "/lb/" + classic.privateCode + "/add-pipe/Ann/5").status, 200);
    }
    const auto tables = [&] {
        sqlite3* check = nullptr;
        sqlite3_open(db.c_str(), &check);
        std::string names;
        sqlite3_exec(
            check,
            "SELECT group_concat(name) FROM (SELECT name FROM sqlite_schema "
            "WHERE name NOT LIKE 'sqlite%' ORDER BY name)",
            [](void* into, int, char** values, char**) {
                *static_cast<std::string*>(into) = values[0] != nullptr ? values[0] : "";
                return 0;
            },
            &names, nullptr);
        sqlite3_close(check);
        return names;
    };
    // Only the names' skeletons are added until a board is verified.
    EXPECT_EQ(tables(), "boards,entries,entries_by_rank,entries_by_skeleton");

    LeaderboardServer::Board verified;
    {
        LeaderboardServer service(options);
        verified = service.CreateBoard(true);
        EXPECT_TRUE(verified.verified);
    }
    LeaderboardServer service(options);
    const int port = service.Start();
    const LeaderboardServer::Board first = service.EnsureBoard();
    EXPECT_FALSE(first.verified);
    EXPECT_EQ(Rows(test::Get(port, "/lb/" + first.publicCode + "/pipe").body).at(0).at(0), "Ann");
    EXPECT_EQ(test::Post(port, "/lb/" + verified.privateCode + "/player-key", "").status, 200);
    EXPECT_EQ(test::Get(port, "/lb/" + verified.privateCode + "/add-pipe/Bob/5").status, 403);
}

}  // namespace
}  // namespace server
