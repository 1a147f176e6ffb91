/*
 * Drives the game from boot with a bot and checks the order of the screens and the texts on them.
 * Each PlayUntil() frame asks the bot for a hold and a tap, advances the world, notes the screen
 * and then tests the stop condition. One BotRun serves the whole test, so its list of screens
 * grows across the calls. The last part leaves the bot aside and steps the world directly.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/input.h"
#include "engine/ui/text.h"
#include "gameplay/ingame_manager.h"
#include "screens/end_game_view_controller.h"
#include "screens/home_view_controller.h"
#include "screens/ingame_view_controller.h"
#include "screens_world.h"
#include "tools/bot_player.h"
#include "tools/view_name.h"

namespace brimtol::test {
namespace {

constexpr double kDt = 1.0 / 60.0;

// Plays from boot as a player would, with the built-in bot's holds and taps; records each
// screen the player sees, in order.
class BotRun {
  public:
    explicit BotRun(ScreensWorld& world) : world_(world) {}

    // Steps until `done` holds after a frame, at most `seconds` of game time.
    bool PlayUntil(const std::function<bool()>& done, double seconds) {
        // The limit runs on the world's clock, so a slow machine does not cut the run short.
        const double end = world_.Now() + seconds;
        while (world_.Now() < end) {
            engine::Input::SetHeld(bot_.WantsHold(static_cast<float>(kDt)));
            if (const std::optional<glm::vec2> tap = bot_.WantsTap()) {
                world_.Tap(*tap);
            } else {
                world_.Step();
            }
            // Noted before the condition is tested, so the screen that ends the run is already in
            // the list on return.
            Note();
            if (done()) {
                return true;
            }
        }
        return false;
    }

    const std::vector<std::string>& Views() const { return views_; }

  private:
    void Note() {
        const std::string_view view = ViewName();
        // Only a change adds an entry: ten frames of "home" give one, while a later return to
        // "loading" gives a second.
        if (views_.empty() || views_.back() != view) {
            views_.emplace_back(view);
        }
    }

    ScreensWorld& world_;
    BotPlayer bot_;
    std::vector<std::string> views_;
};

TEST(EndToEnd, FromBootThroughALevelToTheNextAndHome) {
    ScreensWorld world(kDt);
    world.Load("Boot");
    BotRun run(world);
    // With no manager this gives Ingame_Playing, so the comparison below fails instead of
    // following a null pointer.
    const auto ingameState = [] {
        const IngameManager* manager = IngameManager::Instance();
        return manager != nullptr ? manager->IngameState() : IngameState::Ingame_Playing;
    };

    ASSERT_TRUE(run.PlayUntil([] { return ViewName() == "ingame"; }, 10.0));
    EXPECT_EQ(IngameManager::Instance()->CurrentLevel(), 1);
    ASSERT_TRUE(run.PlayUntil([] { return ViewName() == "end"; }, 120.0));
    ASSERT_EQ(ingameState(), IngameState::Ingame_CompletedLevel) << "the bot lost level 1";
    // Used again for the home button after another level has loaded, so the view has to outlive
    // the scene change.
    const EndGameViewController& end = *world.views().IngameViewController()->endGameViewControl;
    EXPECT_EQ(end.levelResultTxt->text(), "LEVEL COMPLETED !");
    EXPECT_EQ(end.nextLevelTxt->text(), "NEXT LEVEL: 2");

    ASSERT_TRUE(run.PlayUntil([] { return ViewName() == "ingame"; }, 10.0));
    EXPECT_EQ(IngameManager::Instance()->CurrentLevel(), 2);
    const std::vector<std::string> expected = {"",    "home",    "loading", "ingame",
                                               "end", "loading", "ingame"};
    EXPECT_EQ(run.Views(), expected);

    // Level 2 lost at once; the home button leads home, which names the level to play.
    IngameManager::Instance()->GameOver();
    ASSERT_TRUE(world.StepUntil([] { return ViewName() == "end"; }, 60));
    world.StepSeconds(0.6);
    world.Tap(end.homeButtonViewTrans);
    ASSERT_TRUE(world.StepUntil([] { return ViewName() == "home"; }, 120));
    EXPECT_EQ(world.views().HomeViewController()->currentLevelTxt->text(), "LEVEL: 2");
}

}  // namespace
}  // namespace brimtol::test
