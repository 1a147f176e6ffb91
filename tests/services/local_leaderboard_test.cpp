/*
 * Starts LocalLeaderboard on temporary folders and talks to the running service over real HTTP.
 * Each test passes a DeploymentSettings to StartIfUnconfigured, then checks the returned handle,
 * the fields the call wrote into the settings and the files in the folder. UploadUrl and BoardOf
 * build their addresses from those settings, so they work only after a successful start and while
 * the handle is alive.
 */
#include "local_service/local_leaderboard.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <string>

#include "leaderboard_world.h"

namespace brimtol::test {
namespace {

// The upload address of the client configured from `settings`.
std::string UploadUrl(const DeploymentSettings& settings, const std::string& name, int level) {
    LeaderboardManager client;
    client.leaderboardServiceUrl = settings.leaderboardServiceUrl;
    client.leaderboardPrivateCode = settings.leaderboardPrivateCode;
    return client.UploadUrl(name, level);
}

std::string BoardOf(const DeploymentSettings& settings) {
    const auto reply =
        Fetch(settings.leaderboardServiceUrl + "/lb/" + settings.leaderboardPublicCode + "/pipe");
    // EXPECT rather than ASSERT: the bare return in ASSERT does not compile in a function that
    // returns a value. The body is returned even after a failure.
    EXPECT_EQ(reply.httpStatus, 200) << reply.error;
    return reply.body;
}

TEST(LocalLeaderboardTest, StartsWhenUnconfiguredAndKeepsItsBoardInTheDataDir) {
    TempDir scratch;
    const fs::path data = scratch.path() / "data" / "brimtol";

    DeploymentSettings first;
    auto local = LocalLeaderboard::StartIfUnconfigured(first, data);
    ASSERT_NE(local, nullptr);
    EXPECT_TRUE(
        std::regex_match(first.leaderboardServiceUrl, std::regex(R"(http://127\.0\.0\.1:\d+)")))
        << first.leaderboardServiceUrl;
    // Matched, never printed: the codes are the board's secrets.
    EXPECT_TRUE(std::regex_match(first.leaderboardPrivateCode, std::regex("[A-Za-z0-9_]{44}")));
    EXPECT_TRUE(std::regex_match(first.leaderboardPublicCode, std::regex("[0-9a-f]{24}")));
    EXPECT_EQ(first.internetCheckUrl, first.leaderboardServiceUrl + "/health");
    EXPECT_EQ(Fetch(first.internetCheckUrl).httpStatus, 200);
    EXPECT_EQ(Fetch(UploadUrl(first, "Ann Lee", 4)).httpStatus, 200);
    // Searching back from position 0 can match only at the start of the text, so 0 means that Ann
    // Lee leads the board.
    EXPECT_EQ(BoardOf(first).rfind("Ann Lee|4|", 0), 0u);

    // With the first service gone, the codes and the entry checked after the second start can only
    // have come from the data folder.
    local.reset();
    EXPECT_TRUE(Fetch(first.internetCheckUrl).networkFailed);

    // The game's own board is a classic one, whatever the settings said.
    DeploymentSettings second;
    second.leaderboardVerified = true;
    local = LocalLeaderboard::StartIfUnconfigured(second, data);
    ASSERT_NE(local, nullptr);
    EXPECT_FALSE(second.leaderboardVerified);
    EXPECT_TRUE(second.leaderboardPrivateCode == first.leaderboardPrivateCode);
    EXPECT_TRUE(second.leaderboardPublicCode == first.leaderboardPublicCode);
    EXPECT_EQ(BoardOf(second).rfind("Ann Lee|4|", 0), 0u);
}

// The board's file holds its private code: no other account on the machine may read it, nor
// list the data folder, whether the game made them or an older version left them open.
TEST(LocalLeaderboardTest, TheBoardAndItsFolderAreTheOwnersAlone) {
    TempDir scratch;
    const fs::path data = scratch.path() / "share" / "brimtol";
    const fs::path db = data / "leaderboard.sqlite3";
    const auto modeOf = [](const fs::path& path) {
        struct stat info {};
        // The mask drops the file type bits: a regular file's 0100600 becomes 0600. A missing file
        // gives 0, which fails the comparisons below.
        return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
    };
    // The order matters: the first pass creates the folder and the database, which the second pass
    // opens up before it starts the service again.
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "left open by an older version" : "new");
        if (existing) {
            fs::permissions(data, fs::perms(0755));
            fs::permissions(db, fs::perms(0644));
        }
        DeploymentSettings settings;
        auto local = LocalLeaderboard::StartIfUnconfigured(settings, data);
        ASSERT_NE(local, nullptr);
        // The upload makes SQLite write, and the service is still running when the modes are read:
        // a clean close of the last connection would remove the -wal and -shm files.
        EXPECT_EQ(Fetch(UploadUrl(settings, "Ann", 4)).httpStatus, 200);
        EXPECT_EQ(modeOf(data), 0700u);
        for (const char* suffix : {"", "-wal", "-shm"}) {
            EXPECT_EQ(modeOf(db.string() + suffix), 0600u) << suffix;
        }
    }
}

TEST(LocalLeaderboardTest, AConfiguredServiceIsLeftAloneBesidesItsProbe) {
    // An empty probe becomes the service address plus /health; one already set is kept.
    const struct {
        const char* probe;
        const char* expectedProbe;
    } cases[] = {
        {"", "http://lb.example/health"},
        {"http://probe.example", "http://probe.example"},
    };
    for (const auto& c : cases) {
        TempDir scratch;
        DeploymentSettings settings;
        settings.leaderboardServiceUrl = "http://lb.example";
        settings.internetCheckUrl = c.probe;
        EXPECT_EQ(LocalLeaderboard::StartIfUnconfigured(settings, scratch.path()), nullptr);
        EXPECT_EQ(settings.leaderboardServiceUrl, "http://lb.example");
        EXPECT_EQ(settings.internetCheckUrl, c.expectedProbe);
        EXPECT_TRUE(settings.leaderboardPrivateCode.empty());
        EXPECT_TRUE(fs::is_empty(scratch.path()));
    }
}

TEST(LocalLeaderboardTest, AnUnusableDataDirStartsNothing) {
    TempDir scratch;
    const fs::path blocker = scratch.path() / "file";
    // The temporary stream closes at the end of this statement, so the file exists before the
    // start is tried. No folder can be made beneath a regular file, whatever rights the user has.
    std::ofstream(blocker) << "not a folder";
    DeploymentSettings settings;
    EXPECT_EQ(LocalLeaderboard::StartIfUnconfigured(settings, blocker / "data"), nullptr);
    EXPECT_TRUE(settings.leaderboardServiceUrl.empty());
    EXPECT_TRUE(settings.leaderboardPublicCode.empty());
}

}  // namespace
}  // namespace brimtol::test
