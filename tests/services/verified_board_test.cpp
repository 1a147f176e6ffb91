/*
 * Plays real game scenes against a live verified board and checks how player keys, names and
 * replays travel between them; the last test works on the replay queue alone. A test usually
 * starts a game, loads its home scene and steps frames with Await until an answer has taken
 * effect, then compares the game's stored values with the board's entry. Games started in one test
 * share a preferences folder and a list of requested addresses, so a restart finds the earlier key
 * and queue, and request counts run on across games.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/headless_app.h"
#include "replay/replay_codec.h"
#include "verified_board_world.h"

namespace brimtol::test {
namespace {

constexpr const char* kTakenMessage = "The Username Already Exists !";

class VerifiedBoardTest : public ::testing::Test {
  protected:
    // A game on the board, or offline; a game started before is gone first (a restart).
    BoardGame& Start(bool online = true) {
        // Assigning straight away would build the new game while the old one still had the same
        // store open. References returned by an earlier Start are dangling from here on.
        game_.reset();
        game_ = std::make_unique<BoardGame>(data_.path(), board_.Settings(online), urls_);
        return *game_;
    }
    // The requests the games made to addresses ending in `route`.
    int Requests(std::string_view route) const {
        return static_cast<int>(std::count_if(
            urls_->begin(), urls_->end(), [&](const auto& url) { return url.ends_with(route); }));
    }
    // Matches anywhere in the address, for routes that have more text after them, where Requests
    // would find nothing.
    int RequestsTo(std::string_view part) const {
        return static_cast<int>(std::count_if(urls_->begin(), urls_->end(), [&](const auto& url) {
            return url.find(part) != std::string::npos;
        }));
    }
    // A key the test has seen: none of them may be in an address or a log line.
    std::string Seen(std::string key) {
        // Record a key only once it is non-empty: an empty string is found at position 0 of any
        // text, so TearDown would fail.
        keys_.push_back(key);
        return key;
    }

    void TearDown() override {
        for (const std::string& key : keys_) {
            for (const std::string& url : *urls_) {
                // A failure prints only the position found, not the key or the address.
                EXPECT_EQ(url.find(key), std::string::npos) << "a player key in an address";
            }
            EXPECT_EQ(log_.Text().find(key), std::string::npos) << "a player key in the log";
        }
    }

    const engine::LogCapture log_;
    VerifiedBoard board_;

  private:
    TempDir data_{"brimtol-player"};
    std::shared_ptr<std::vector<std::string>> urls_ = std::make_shared<std::vector<std::string>>();
    std::vector<std::string> keys_;
    // Declared last and so destroyed first, while the folder holding its open store and the board
    // it talks to still exist.
    std::unique_ptr<BoardGame> game_;
};

TEST_F(VerifiedBoardTest, AKeyIsAskedForOnceOnlineAndKeptAndLevelsBeforeItDoNotCount) {
    BoardGame& offline = Start(false);
    offline.store().SetString(PreferenceKey::SAVED_USER_NAME_PPK, "Ann Lee");
    offline.Home();
    // Completed without a key, this level is not queued, which is why the entry made later still
    // starts at level 1.
    ASSERT_TRUE(offline.CompleteLevel());
    offline.Settle();
    EXPECT_EQ(offline.Queued(), 0u);
    EXPECT_TRUE(offline.Key().empty());

    // Online, the home screen asks for a key; the name the game kept goes onto its entry.
    const int triedOffline = Requests("/player-key");
    BoardGame& game = Start();
    game.Home();
    ASSERT_TRUE(game.Await([&] { return !game.Key().empty(); }));
    const std::string key = Seen(game.Key());
    ASSERT_TRUE(game.Await([&] { return game.Name() == "Ann Lee"; }));
    EXPECT_TRUE(board_.Holds("Ann Lee|1"));
    EXPECT_EQ(board_.LevelOf(key), 1);

    // Further visits and a restart must all reuse the stored key, so the count below stays at one
    // request.
    game.Home();
    game.OpenLeaderboard();
    game.Settle();
    BoardGame& restarted = Start();
    restarted.Home();
    restarted.OpenLeaderboard();
    restarted.Settle();
    EXPECT_TRUE(restarted.Key() == key);
    EXPECT_EQ(Requests("/player-key") - triedOffline, 1);
    EXPECT_EQ(RequestsTo("/add-pipe/"), 0);
}

TEST_F(VerifiedBoardTest, TheNameScreenAttachesANameOrSaysItIsTaken) {
    // Bob's entry is an hour old, which puts it ahead of the new player's at the same level.
    board_.Name(board_.AgedKey(), "Bob");
    BoardGame& game = Start();
    game.Home();
    ASSERT_TRUE(game.Await([&] { return !game.Key().empty(); }));
    Seen(game.Key());
    LeaderboardViewController& screen = game.OpenLeaderboard();
    ASSERT_TRUE(game.Await([&] { return screen.setUsernameView->activeSelf(); }));

    screen.usernameInputField->SetText("Bob");
    screen.ConfirmBtn();
    ASSERT_TRUE(game.Await([&] { return screen.errorTxt->gameObject().activeSelf(); }));
    EXPECT_EQ(screen.errorTxt->text(), kTakenMessage);
    EXPECT_EQ(game.Name(), "");
    EXPECT_TRUE(screen.setUsernameView->activeSelf());

    screen.usernameInputField->SetText("Ann Lee");
    screen.ConfirmBtn();
    ASSERT_TRUE(game.Await([&] { return screen.leaderboardView->activeSelf(); }));
    EXPECT_EQ(game.Name(), "Ann Lee");
    EXPECT_TRUE(board_.Holds("Ann Lee|1"));
    // Bob reached level 1 first.
    ASSERT_TRUE(game.Await([&] { return screen.localUsernameTxt->text() == "2. Ann Lee"; }));
    EXPECT_EQ(screen.localLevelTxt->text(), "Level: 1");
}

TEST_F(VerifiedBoardTest, AKeyTheBoardDoesNotKnowIsForgottenWithItsQueueAndReplaced) {
    BoardGame& game = Start();
    // A well-formed key that was never added to the board's store.
    const std::string stale = Seen(server::PlayerKeys::NewKey());
    game.store().SetString(PreferenceKey::PLAYER_KEY_PPK, stale);
    ASSERT_TRUE(ReplayQueue::Append("QlJQAQ"));
    game.Home();
    // Both conditions are needed, as the key may be empty between being forgotten and being
    // replaced.
    ASSERT_TRUE(game.Await([&] { return !game.Key().empty() && game.Key() != stale; }));
    Seen(game.Key());
    EXPECT_EQ(game.Queued(), 0u);
    EXPECT_EQ(board_.LevelOf(game.Key()), 1);
}

// The board takes a level only once its replay's playing time has passed since the key was
// issued; until then it answers 429, the replay stays queued, and the game waits as told.
TEST_F(VerifiedBoardTest, ACompletedLevelRaisesTheEntryOnceItsPlayingTimeHasPassed) {
    BoardGame& game = Start();
    game.Home();
    ASSERT_TRUE(game.Await([&] { return !game.Key().empty(); }));
    const std::string key = Seen(game.Key());
    ASSERT_TRUE(game.CompleteLevel());
    ASSERT_TRUE(game.Await([&] { return Requests("/replay") == 1; }));
    // The address is recorded when the request is sent, so the answer needs these further frames
    // to arrive.
    game.Settle(500ms);
    ASSERT_EQ(game.Queued(), 1u);
    // Copied now because the queue is empty by the time the board's stored replay is compared with
    // it.
    const std::string replay = *ReplayQueue::Front();
    EXPECT_EQ(board_.LevelOf(key), 1);
    game.Home();
    game.Settle();
    EXPECT_EQ(Requests("/replay"), 1) << "sent again before its Retry-After";

    std::string error;
    const std::optional<Replay> decoded = ReplayCodec::Decode(replay, error);
    ASSERT_TRUE(decoded) << error;
    // Frames times seconds per frame, in milliseconds: 1200 frames of 1/64 s would give 18750.
    const auto playingTime = std::chrono::milliseconds(
        static_cast<long>(static_cast<double>(decoded->frames) * decoded->frameStep * 1000.0));
    // Each home start tries again, once the Retry-After has passed.
    const auto deadline = std::chrono::steady_clock::now() + playingTime + 10s;
    // The deadline leaves ten seconds beyond the playing time; if it passes, the loop ends and the
    // checks below fail.
    while (game.Queued() > 0 && std::chrono::steady_clock::now() < deadline) {
        game.Home();
        game.Settle(1s);
    }
    EXPECT_EQ(game.Queued(), 0u);
    EXPECT_EQ(board_.LevelOf(key), 2);

    // Replays are fetched by name, so the entry needs one first.
    board_.Name(key, "Ann Lee");
    using Stored = LeaderboardManager::StoredReplay;
    std::optional<Stored> fetched;
    game.client().GetReplay("Ann Lee", [&](Stored stored) { fetched = std::move(stored); });
    ASSERT_TRUE(game.Await([&] { return fetched.has_value(); }));
    EXPECT_EQ(fetched->outcome, Stored::Outcome::Found);
    EXPECT_TRUE(fetched->text == replay);
    // Without this, the next Await would succeed at once on the previous answer.
    fetched.reset();
    game.client().GetReplay("Nobody", [&](Stored stored) { fetched = std::move(stored); });
    ASSERT_TRUE(game.Await([&] { return fetched.has_value(); }));
    EXPECT_EQ(fetched->outcome, Stored::Outcome::None);
}

TEST_F(VerifiedBoardTest, LevelsCompletedOfflineWaitAcrossARestartAndGoInOrder) {
    // With an aged key the board has no playing time left to wait for, so both replays can go up
    // at once.
    const std::string key = Seen(board_.AgedKey());
    BoardGame& offline = Start(false);
    offline.store().SetString(PreferenceKey::PLAYER_KEY_PPK, key);
    for (std::size_t level = 1; level <= 2; ++level) {
        ASSERT_TRUE(offline.CompleteLevel()) << "level " << level;
        EXPECT_EQ(offline.EndFrameAllocations(), 0u) << "the queue's work waits a frame";
        offline.Settle(100ms);
        ASSERT_EQ(offline.Queued(), level);
    }

    BoardGame& game = Start();
    EXPECT_EQ(game.Queued(), 2u);
    // The offline game's failed attempts are in the shared list too and must not count.
    const int triedOffline = Requests("/replay");
    game.Home();
    EXPECT_TRUE(game.Await([&] { return game.Queued() == 0; }));
    EXPECT_EQ(board_.LevelOf(key), 3);
    // Two requests for two levels, taking the entry from 1 to 3, mean that neither replay was sent
    // twice.
    EXPECT_EQ(Requests("/replay") - triedOffline, 2);
}

TEST(ReplayQueueTest, KeepsTheOldestThousandInOrderAndSkipsBlankLines) {
    // Supplies the current preferences that the queue is kept in; no scene is needed.
    engine::HeadlessApp app;
    for (std::size_t i = 0; i < ReplayQueue::kMaxReplays; ++i) {
        ASSERT_TRUE(ReplayQueue::Append("r" + std::to_string(i)));
    }
    // A full queue refuses the newcomer instead of pushing out its oldest replay.
    EXPECT_FALSE(ReplayQueue::Append("late"));
    EXPECT_EQ(ReplayQueue::Size(), ReplayQueue::kMaxReplays);
    // Dropping names the replay expected in front: r0 is there, so asking for r1 removes nothing.
    ReplayQueue::DropFront("r1");
    EXPECT_EQ(ReplayQueue::Front(), "r0");
    ReplayQueue::DropFront("r0");
    EXPECT_EQ(ReplayQueue::Front(), "r1");
    EXPECT_TRUE(ReplayQueue::Append("late"));

    // Five lines, of which three are blank, count as two replays.
    engine::Preferences::Current().SetString(PreferenceKey::REPLAY_QUEUE_PPK, "\n\nfirst\n\nnext");
    EXPECT_EQ(ReplayQueue::Size(), 2u);
    ReplayQueue::DropFront("first");
    EXPECT_EQ(ReplayQueue::Front(), "next");
    ReplayQueue::Clear();
    EXPECT_EQ(ReplayQueue::Front(), std::nullopt);
}

}  // namespace
}  // namespace brimtol::test
