#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene_manager.h"
#include "gameplay/replay_playback.h"
#include "screens/ingame_view_controller.h"
#include "screens/passing_note.h"
#include "screens/watch_view_controller.h"
#include "verified_board_world.h"

namespace brimtol::test {
namespace {

bool Watching() {
    const ReplayPlayback* playback = ReplayPlayback::Instance();
    return engine::SceneManager::ActiveSceneName() == "Ingame" && playback != nullptr &&
           playback->Watching();
}

WatchViewController& Card() {
    return *ViewManager::Instance()->IngameViewController()->watchViewControl;
}

// Players on a verified board with keys the board issued long ago, so that the playing time of
// their levels has passed.
class BoardRunWatchTest : public ::testing::Test {
  protected:
    // A game of the player with `key` and `name`, its data in a folder of its own.
    std::unique_ptr<BoardGame> Player(const std::string& key, const std::string& name) {
        board.Name(key, name);
        auto game = std::make_unique<BoardGame>(
            folders_.emplace_back(std::make_unique<TempDir>())->path(), board.Settings(), urls_);
        game->store().SetString(PreferenceKey::PLAYER_KEY_PPK, key);
        game->store().SetString(PreferenceKey::SAVED_USER_NAME_PPK, name);
        return game;
    }

    // The board as the game's leaderboard screen shows it, once its rows are all in.
    LeaderboardItemController* Row(BoardGame& game, const std::string& name, std::size_t rows) {
        game.Home();
        LeaderboardViewController& screen = game.OpenLeaderboard();
        const auto shown = [&] {
            std::vector<LeaderboardItemController*> active;
            for (LeaderboardItemController* row : screen.ListLeaderboardItemControl()) {
                if (row->gameObject().activeSelf()) {
                    active.push_back(row);
                }
            }
            return active;
        };
        EXPECT_TRUE(game.Await([&] { return shown().size() == rows; }));
        for (LeaderboardItemController* row : shown()) {
            if (row->Name() == name) {
                return row;
            }
        }
        return nullptr;
    }

    VerifiedBoard board;

  private:
    std::vector<std::unique_ptr<TempDir>> folders_;
    std::shared_ptr<std::vector<std::string>> urls_ = std::make_shared<std::vector<std::string>>();
};

// The run that verified a name's level is fetched through the board's read code and watched in
// another player's game under that name; a name still at level 1 has none, and the board says
// so.
TEST_F(BoardRunWatchTest, ARowsVerifiedRunIsWatchedAndANameWithoutOneIsSaidSo) {
    {
        const std::unique_ptr<BoardGame> alice = Player(board.AgedKey(), "Alice");
        alice->Home();
        ASSERT_TRUE(alice->CompleteLevel());
        ASSERT_TRUE(alice->Await([&] { return board.Holds("Alice|2"); }));
    }
    // One game at a time: each is the thread's one context.
    const std::unique_ptr<BoardGame> bob = Player(board.AgedKey(), "Bob");

    LeaderboardItemController* row = Row(*bob, "Alice", 2);
    ASSERT_NE(row, nullptr);
    row->WatchBtn();
    ASSERT_TRUE(bob->Await(Watching));
    EXPECT_EQ(Card().captionTxt->text(), "Alice · Level\u00a01");
    ASSERT_TRUE(bob->Await([] { return Card().IsRunOver(); }));
    EXPECT_EQ(Card().statusTxt->text(), "Completed");
    EXPECT_EQ(bob->store().GetInt(PreferenceKey::SAVED_LEVEL_PPK, 1), 1) << "a watch saves nothing";

    LeaderboardItemController* own = Row(*bob, "Bob", 2);
    ASSERT_NE(own, nullptr);
    own->WatchBtn();
    ASSERT_TRUE(bob->Await([&] { return own->watchNote->IsShowing(); }));
    EXPECT_EQ(own->watchNote->lineTxt->text(), LeaderboardItemController::kNoRunNote);
    EXPECT_FALSE(ReplayPlayback::HasQueued());
    EXPECT_EQ(engine::SceneManager::ActiveSceneName(), "Home");
}

}  // namespace
}  // namespace brimtol::test
