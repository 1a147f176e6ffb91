#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/scroll_rect.h"
#include "gameplay/replay_playback.h"
#include "local_service/local_leaderboard.h"
#include "records/preference_key.h"
#include "screens/home_view_controller.h"
#include "screens/passing_note.h"
#include "screens_world.h"
#include "server/leaderboard_store.h"
#include "services/leaderboard_item_controller.h"
#include "services/leaderboard_manager.h"
#include "services/leaderboard_view_controller.h"
#include "services/services_manager.h"
#include "settings/embedded_settings.h"
#include "tests/services/layout_probe.h"

namespace brimtol::test {
namespace {

using namespace std::chrono_literals;

constexpr double kDt = 1.0 / 60.0;
constexpr int kPlayers = 20;

// A folder of its own for the game's local leaderboard service.
class ServiceFolder {
  public:
    ServiceFolder()
        : path_(fs::temp_directory_path() /
                ("brimtol-home-board-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        fs::remove_all(path_);
    }
    ~ServiceFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// The real home scene with the shipped settings, its leaderboard served by the game's own local
// service holding twenty players, opened from the home view's button with the player's name
// already chosen.
class HomeLeaderboardTest : public ::testing::Test {
  protected:
    HomeLeaderboardTest()
        : settings(DeploymentSettings::Parse(EmbeddedSettingsJson(), std::nullopt, {})),
          service(LocalLeaderboard::StartIfUnconfigured(settings, folder.path())),
          world(kDt, LevelTable::LoadEmbedded(), settings) {}

    void SetUp() override {
        ASSERT_NE(service, nullptr);
        SeedBoard();
        world.store().SetString(PreferenceKey::SAVED_USER_NAME_PPK, "P03");
        world.Load("Home");
        world.Step();
        world.StepSeconds(0.6);
        HomeViewController& home = *world.views().HomeViewController();
        board = home.leaderboardViewController;
        const engine::Transform& view = board->transform();
        shade = Find<engine::Button>(view, "Shade");
        shade->onClick.push_back([this] { ++shadeClicks; });
        scroll = Find<engine::ScrollRect>(view, "Viewport");
        world.Tap(Find<engine::RectTransform>(
            FindByName(home.transform(), "LeaderboardButton")->transform(), "Face"));
        ASSERT_TRUE(board->gameObject().activeSelf());
        ASSERT_TRUE(Await([&] { return ShownRows().size() == kPlayers; }));
        world.StepSeconds(0.1);
    }

    void SeedBoard() {
        server::LeaderboardStore store(folder.path() / "leaderboard.sqlite3");
        std::vector<server::Upload> uploads;
        for (int i = 1; i <= kPlayers; ++i) {
            const std::string name = (i < 10 ? "P0" : "P") + std::to_string(i);
            uploads.push_back({store.Boards().front().id, name, 100 - i, i});
        }
        store.AddUploads(uploads);
    }

    // Steps frames, a millisecond of wall time apart so the service's replies come in, until
    // `done` holds, for 5 s at most.
    bool Await(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < deadline) {
            world.Step();
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }

    // Steps frames a millisecond of wall time apart for `span`: long enough for any loopback reply.
    void Settle(std::chrono::milliseconds span) {
        const auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end) {
            world.Step();
            std::this_thread::sleep_for(1ms);
        }
    }

    std::vector<LeaderboardItemController*> ShownRows() const {
        std::vector<LeaderboardItemController*> shown;
        for (LeaderboardItemController* row : board->ListLeaderboardItemControl()) {
            if (row->gameObject().activeSelf()) {
                shown.push_back(row);
            }
        }
        return shown;
    }

    // How far the list has been scrolled from its first row.
    float Offset() const { return scroll->content->anchoredPosition().y; }
    Rect View() const { return RectOf(*scroll); }
    // The middle of a row's name: glyphs only, nothing there takes the pointer by itself.
    glm::vec2 OnName(int row) const { return RectOf(*ShownRows()[row]->usernameTxt).Center(); }
    bool Visible(int row) const { return Inside(RectOf(*ShownRows()[row]), View()); }

    // Presses at `from`, moves up by `by` over a few frames and lets go there. A mouse rests
    // over the point first; a finger lands on it with the pointer last seen elsewhere.
    void Drag(glm::vec2 from, float by, bool touch) {
        world.Move(touch ? glm::vec2(-300.0f, 500.0f) : from);
        if (touch) {
            engine::Input::QueuePress(TapScript::CanvasToWindow(from));
            world.Step();
        } else {
            world.Press(from);
        }
        for (int step = 1; step <= 4; ++step) {
            world.Move(from + glm::vec2(0.0f, by * static_cast<float>(step) / 4.0f));
        }
        world.Release(from + glm::vec2(0.0f, by));
    }

    ServiceFolder folder;
    DeploymentSettings settings;
    std::unique_ptr<LocalLeaderboard> service;
    ScreensWorld world;
    LeaderboardViewController* board = nullptr;
    engine::Button* shade = nullptr;
    engine::ScrollRect* scroll = nullptr;
    int shadeClicks = 0;
};

TEST_F(HomeLeaderboardTest, AMouseOrTouchDragOverTheRowsScrollsTheList) {
    for (const bool touch : {false, true}) {
        SCOPED_TRACE(touch ? "touch" : "mouse");
        scroll->OnDrag(-1e4f);
        ASSERT_EQ(Offset(), 0.0f);
        ASSERT_TRUE(Visible(0));
        ASSERT_FALSE(Visible(kPlayers - 1));
        Drag(OnName(2), 300.0f, touch);
        EXPECT_FLOAT_EQ(Offset(), 300.0f);
        // Far enough, the last rows come into view and the first ones leave it.
        Drag(OnName(8), 3000.0f, touch);
        EXPECT_TRUE(Visible(kPlayers - 1));
        EXPECT_FALSE(Visible(0));
        EXPECT_EQ(shadeClicks, 0);
        EXPECT_TRUE(board->gameObject().activeSelf());
        EXPECT_EQ(world.Scene(), "Home") << "no press reached the play area either";
    }
}

TEST_F(HomeLeaderboardTest, TheWheelScrollsTheListUnderThePointer) {
    world.Move(OnName(1));
    engine::EventSystem::Current().QueueScroll(-2.0f);
    world.Step();
    EXPECT_FLOAT_EQ(Offset(), 2.0f * scroll->scrollSensitivity);
    // Over the player's own line, below the list, the wheel leaves it be.
    world.Move(RectOf(*board->localUsernameTxt).Center());
    engine::EventSystem::Current().QueueScroll(1.0f);
    world.Step();
    EXPECT_FLOAT_EQ(Offset(), 2.0f * scroll->scrollSensitivity);
}

TEST_F(HomeLeaderboardTest, ATapOnAButtonInTheListClicksItButADragFromItDoesNot) {
    // Made a button for the test: a name halfway down the list, so that it is still in view,
    // under the pointer, at the end of the drag.
    engine::Text* name = ShownRows()[3]->usernameTxt;
    name->raycastTarget = true;
    int clicks = 0;
    name->gameObject().AddComponent<engine::Button>()->onClick.push_back([&] { ++clicks; });
    world.Tap(OnName(3));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(Offset(), 0.0f);
    Drag(OnName(3), 200.0f, false);
    EXPECT_EQ(clicks, 1);
    EXPECT_FLOAT_EQ(Offset(), 200.0f);
    EXPECT_EQ(shadeClicks, 0);
    // The card's own buttons still answer a tap.
    world.Tap(Find<engine::RectTransform>(board->transform(), "Close"));
    EXPECT_FALSE(board->gameObject().activeSelf());
}

// A tap on a row asks the board for the run that verified the name's level; a classic board
// keeps none, so the board says so for a while and nothing is watched. A drag over the rows is
// no tap and asks for nothing.
TEST_F(HomeLeaderboardTest, ATapOnARowAsksForItsRunAndTheBoardSaysWhenThereIsNone) {
    const PassingNote& note = *ShownRows()[0]->watchNote;
    Drag(OnName(2), 200.0f, false);
    Settle(300ms);
    EXPECT_FALSE(note.IsShowing());
    world.Tap(OnName(3));
    ASSERT_TRUE(Await([&] { return note.IsShowing(); }));
    EXPECT_EQ(note.lineTxt->text(), LeaderboardItemController::kNoRunNote);
    EXPECT_FALSE(ReplayPlayback::HasQueued());
    EXPECT_TRUE(board->gameObject().activeSelf());
    EXPECT_EQ(world.Scene(), "Home");
    world.StepSeconds(note.showSeconds + 0.1);
    EXPECT_FALSE(note.IsShowing());
}

// A store edited by hand to a level below 1: the home screen shows level 1, the classic board is
// given level 1, and the store holds 1 again; one line says so.
TEST(HomeSavedLevelTest, ASavedLevelBelowOneIsShownAndUploadedAsLevelOne) {
    ServiceFolder folder;
    DeploymentSettings settings =
        DeploymentSettings::Parse(EmbeddedSettingsJson(), std::nullopt, {});
    const std::unique_ptr<LocalLeaderboard> service =
        LocalLeaderboard::StartIfUnconfigured(settings, folder.path());
    ASSERT_NE(service, nullptr);
    ScreensWorld world(kDt, LevelTable::LoadEmbedded(), settings);
    world.store().SetInt(PreferenceKey::SAVED_LEVEL_PPK, -3);
    world.store().SetString(PreferenceKey::SAVED_USER_NAME_PPK, "Tess");
    const engine::LogCapture log;
    world.Load("Home");
    world.Step();
    world.StepSeconds(0.6);
    EXPECT_EQ(world.views().HomeViewController()->currentLevelTxt->text(), "LEVEL: 1");
    EXPECT_EQ(world.store().GetInt(PreferenceKey::SAVED_LEVEL_PPK, 0), 1);

    std::optional<int> uploaded;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!uploaded && std::chrono::steady_clock::now() < deadline) {
        ServicesManager::Instance()->LeaderboardManager()->GetPlayerLeaderboardData(
            [&](std::vector<PlayerLeaderboardData> board) {
                for (const PlayerLeaderboardData& entry : board) {
                    if (entry.Name() == "Tess") {
                        uploaded = entry.Level();
                    }
                }
            });
        for (int frame = 0; frame < 20; ++frame) {
            world.Step();
            std::this_thread::sleep_for(1ms);
        }
    }
    EXPECT_EQ(uploaded, 1);
    const std::vector<std::string> lines = log.Lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.find("saved level -3") != std::string::npos;
                            }),
              1)
        << log.Text();
}

}  // namespace
}  // namespace brimtol::test
