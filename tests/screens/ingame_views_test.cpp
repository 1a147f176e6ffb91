/*
 * Checks the views laid over the game scene: the HUD, the revive countdown and the end screen.
 * Tests change the game's state through IngameManager, or call the HUD directly, then step a 60
 * frames a second world and read which view is active, what it says and where it rests. The views
 * follow the state after a delay, so tests wait for one to become active before timing it or
 * tapping it. The fixture hands out the manager and the views by looking them up afresh on each
 * call.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "gameplay/ingame_manager.h"
#include "gameplay/player_controller.h"
#include "records/preference_key.h"
#include "screens/end_game_view_controller.h"
#include "screens/ingame_view_controller.h"
#include "screens/playing_view_controller.h"
#include "screens/revive_view_controller.h"
#include "screens/scene_loader.h"
#include "screens_world.h"
#include "tests/services/layout_probe.h"

namespace brimtol::test {
namespace {

constexpr double kDt = 1.0 / 60.0;
// The colour the meter must have while the immortal time runs down; otherwise it is white.
constexpr engine::Color kMagenta{1.0f, 0.0f, 1.0f, 1.0f};

// The game scene opened directly: the level is built and the HUD shown. The ball bounces on
// the top ring for as long as nobody holds the screen.
class IngameViewsTest : public ::testing::Test {
  protected:
    IngameViewsTest() : world(kDt) {
        world.Load("Ingame");
        world.Step();
    }

    // Dereferenced unchecked, so it needs a live manager. The test that ends in the home scene
    // uses only host() and end() after leaving.
    IngameManager& manager() { return *IngameManager::Instance(); }
    IngameViewController& host() { return *world.views().IngameViewController(); }
    PlayingViewController& hud() { return *host().playingViewControl; }
    ReviveViewController& revive() { return *host().reviveViewControl; }
    EndGameViewController& end() { return *host().endGameViewControl; }

    ScreensWorld world;
};

TEST_F(IngameViewsTest, HudShowsTheLevelsAndHidesTheOtherViews) {
    // Checked through the hierarchy, so an inactive host would fail this even with the HUD's own
    // flag set.
    EXPECT_TRUE(hud().gameObject().activeInHierarchy());
    EXPECT_FALSE(revive().gameObject().activeSelf());
    EXPECT_FALSE(end().gameObject().activeSelf());
    EXPECT_EQ(hud().currentLevelTxt->text(), "1");
    EXPECT_EQ(hud().nextLevelTxt->text(), "2");
    EXPECT_EQ(hud().LevelProgress(), 0.0f);
    world.StepSeconds(0.6);
    EXPECT_NEAR(hud().topBarTrans->anchoredPosition().y, 0.0f, 0.01f);
}

TEST_F(IngameViewsTest, EveryLevelNumberFitsItsBadge) {
    const struct {
        engine::Text* text;
        const char* which;
    } badges[] = {{hud().currentLevelTxt, "current"}, {hud().nextLevelTxt, "next"}};
    // The badge's disc is the image on the number's parent object. Its rectangle is taken as a
    // square, since half its width serves as the radius below.
    const auto disc = [](const engine::Text* number) {
        return RectOf(*number->transform().Parent()->gameObject().GetComponent<engine::Image>());
    };
    world.StepSeconds(0.6);  // the bar slid in
    // The badges sit apart at the ends of the bar, and stay on the canvas.
    EXPECT_FALSE(Overlap(disc(hud().currentLevelTxt), disc(hud().nextLevelTxt)));
    const Rect screen = engine::Canvas::main()->FullRect();
    // Covers one to ten digits. The last two are the largest 32-bit int and the number after it,
    // which is what the next-level badge needs there; hence the 64-bit type.
    for (const std::int64_t level : {1LL, 9LL, 10LL, 99LL, 999LL, 1000LL, 9999LL, 123456LL,
                                     1000000LL, 2147483647LL, 2147483648LL}) {
        for (const auto& badge : badges) {
            SCOPED_TRACE(std::string(badge.which) + " " + std::to_string(level));
            badge.text->SetText(std::to_string(level));
            const Rect ink = InkRect(*badge.text);
            const Rect round = disc(badge.text);
            EXPECT_TRUE(Inside(round, screen));
            // Each corner of the number lies on the disc.
            for (const glm::vec2 corner : {ink.min, ink.Max(), glm::vec2(ink.min.x, ink.Max().y),
                                           glm::vec2(ink.Max().x, ink.min.y)}) {
                // Lying inside the disc's square is not enough. On a disc 60 across, a corner 25
                // right and 20 up of the centre is inside the square but 32 away, past the radius
                // of 30.
                EXPECT_LE(glm::distance(corner, round.Center()), 0.5f * round.size.x)
                    << ::testing::PrintToString(ink);
            }
            // Short numbers keep the full size.
            if (level < 100) {
                EXPECT_EQ(badge.text->Layout().FontSize(), badge.text->fontSize);
            }
        }
    }
}

// Each case sends one report of a count out of 3 and checks the meter. Zero or less hides it, a
// part shows that share, and 3 or more fills it and starts the run-down.
TEST_F(IngameViewsTest, MeterReportsShowFillAndStartTheRunDown) {
    struct Case {
        float count;
        bool shown;
        bool countingDown;
    };
    // From a meter shown at half.
    const Case cases[] = {{0.0f, false, false},
                          {-1.0f, false, false},
                          {1.5f, true, false},
                          {3.0f, true, true},
                          {4.0f, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("report " + std::to_string(c.count));
        // Brings the meter back to half, 1.5 of 3, between cases. The check after it matters
        // because a run-down left over from the previous case would swallow the next report.
        hud().UpdateImmortalModeTimeView(1.5f, 3.0f);
        ASSERT_FALSE(hud().isCountingImmortalMode);
        hud().UpdateImmortalModeTimeView(c.count, 3.0f);
        EXPECT_EQ(hud().IsMeterShown(), c.shown);
        EXPECT_EQ(hud().isCountingImmortalMode, c.countingDown);
        if (c.countingDown) {
            EXPECT_EQ(hud().immortalModeTimeSlider->color(), kMagenta);
            // The run-down's first step has already run.
            EXPECT_FLOAT_EQ(hud().ImmortalFill(), 1.0f - static_cast<float>(kDt) / 3.0f);
            // Reports are ignored until the ball's immortal time has run down.
            hud().UpdateImmortalModeTimeView(0.0f, 3.0f);
            // A report of zero would hide the meter at any other time, so its still being shown
            // proves that the report was dropped.
            EXPECT_TRUE(hud().IsMeterShown());
            // The full meter takes 3 s to empty: half is left after 1.5 s, and the further 1.6 s
            // pass the end with 0.1 s to spare.
            world.StepSeconds(1.5);
            EXPECT_NEAR(hud().ImmortalFill(), 0.5f, 0.02f);
            EXPECT_TRUE(hud().isCountingImmortalMode);
            world.StepSeconds(1.6);
            EXPECT_FALSE(hud().isCountingImmortalMode);
            EXPECT_EQ(hud().immortalModeTimeSlider->color(), engine::Color::White());
        } else {
            // A negative count is expected to give an empty meter, so -1 counts as 0 and not as a
            // fill of -1/3.
            EXPECT_FLOAT_EQ(hud().ImmortalFill(), std::max(c.count, 0.0f) / 3.0f);
            EXPECT_EQ(hud().immortalModeTimeSlider->color(), engine::Color::White());
        }
    }
}

// With a wait of 5 s the view opens on 4, not 5, and each number lasts a second. Zero gets its own
// second too, so the game is over 5 s after the view appeared.
TEST_F(IngameViewsTest, ReviveCountsDownAndEndsTheGameASecondAfterZero) {
    ASSERT_EQ(manager().ReviveWaitTime(), 5.0f);
    manager().Revive();
    // The view must not come up at once: nothing is shown yet 0.9 s after the call.
    world.StepSeconds(0.9);
    EXPECT_FALSE(revive().gameObject().activeSelf());
    ASSERT_TRUE(world.StepUntil([&] { return revive().gameObject().activeSelf(); }, 30));
    EXPECT_FALSE(hud().gameObject().activeSelf());
    // Times are taken from the view's appearance, which keeps the delay before it out of the
    // countdown.
    const double shownAt = world.Now();
    std::vector<std::pair<double, std::string>> numbers = {{0.0, revive().reviveCountTxt->text()}};
    // The 7 s limit ends the loop if the state never leaves revive; the checks below then report
    // it.
    while (manager().IngameState() == IngameState::Ingame_Revive && world.Now() < shownAt + 7.0) {
        world.Step();
        // Only a changed text is stored, so the list holds one entry per number with the time it
        // first showed.
        if (revive().reviveCountTxt->text() != numbers.back().second) {
            numbers.emplace_back(world.Now() - shownAt, revive().reviveCountTxt->text());
        }
    }
    const double overAt = world.Now() - shownAt;
    const std::vector<std::string> expected = {"4", "3", "2", "1", "0"};
    // The lengths must match before the loop, which indexes both lists by the same counter.
    ASSERT_EQ(numbers.size(), expected.size());
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        EXPECT_EQ(numbers[i].second, expected[i]);
        // A change is noticed only at the end of a frame, so each time may be off by one frame.
        EXPECT_NEAR(numbers[i].first, static_cast<double>(i), kDt + 1e-6);
    }
    EXPECT_EQ(manager().IngameState(), IngameState::Ingame_GameOver);
    EXPECT_NEAR(overAt, 5.0, kDt + 1e-6);
}

TEST_F(IngameViewsTest, ReviveCountdownStopsWhenTheGameGoesOn) {
    manager().Revive();
    ASSERT_TRUE(world.StepUntil([&] { return revive().gameObject().activeSelf(); }, 90));
    world.StepSeconds(1.5);
    manager().SetContinueGame();
    EXPECT_TRUE(hud().gameObject().activeSelf());
    EXPECT_FALSE(revive().gameObject().activeSelf());
    // Longer than the whole 5 s wait, so a countdown still running behind the HUD would have ended
    // the game by now.
    world.StepSeconds(6.0);
    EXPECT_EQ(manager().IngameState(), IngameState::Ingame_Playing);
}

// The HUD is hidden during the revive and shown again afterwards. That second showing must not put
// the progress back to the 0 a new level starts with.
TEST_F(IngameViewsTest, RevivedHudKeepsItsProgress) {
    hud().UpdateLevelProgress(0.4f);
    manager().Revive();
    ASSERT_TRUE(world.StepUntil([&] { return revive().gameObject().activeSelf(); }, 90));
    manager().SetContinueGame();
    EXPECT_FLOAT_EQ(hud().LevelProgress(), 0.4f);
}

TEST(EndGameView, NamesTheResultAndTheLevelToPlay) {
    struct Case {
        // The manager method that ends the game, called through the pointer, so one loop body
        // covers winning and losing.
        void (IngameManager::*end)();
        const char* headline;
        engine::Color colour;
        bool nextLevelPrompt;
        const char* nextLevel;
    };
    const Case cases[] = {
        {&IngameManager::CompletedLevel,
         "LEVEL COMPLETED !",
         {0.0f, 1.0f, 0.0f, 1.0f},
         true,
         "NEXT LEVEL: 2"},
        {&IngameManager::GameOver,
         "LEVEL FAILED !",
         {1.0f, 0.0f, 0.0f, 1.0f},
         false,
         "NEXT LEVEL: 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.headline);
        // A new world for each case, since the previous one has already ended its game and may
        // have changed the saved level.
        ScreensWorld fresh(kDt);
        fresh.Load("Ingame");
        fresh.Step();
        EndGameViewController& view = *fresh.views().IngameViewController()->endGameViewControl;
        (IngameManager::Instance()->*c.end)();
        // The end view follows the result with a delay, so it must still be hidden here and appear
        // shortly after.
        fresh.StepSeconds(0.45);
        EXPECT_FALSE(view.gameObject().activeSelf());
        ASSERT_TRUE(fresh.StepUntil([&] { return view.gameObject().activeSelf(); }, 10));
        EXPECT_FALSE(
            fresh.views().IngameViewController()->playingViewControl->gameObject().activeSelf());
        EXPECT_EQ(view.levelResultTxt->text(), c.headline);
        EXPECT_EQ(view.levelResultTxt->color(), c.colour);
        EXPECT_EQ(view.nextLevelTxt->text(), c.nextLevel);
        // Exactly one of the two prompts is active: next level after a win, replay after a loss.
        EXPECT_EQ(view.tapToNextLevelTextTrans->gameObject().activeSelf(), c.nextLevelPrompt);
        EXPECT_EQ(view.tapToReplayTextTrans->gameObject().activeSelf(), !c.nextLevelPrompt);
        fresh.StepSeconds(0.8);
        engine::RectTransform* prompt =
            c.nextLevelPrompt ? view.tapToNextLevelTextTrans : view.tapToReplayTextTrans;
        EXPECT_NEAR(prompt->transform().LocalScale().x, 1.0f, 1e-3f);
        EXPECT_NEAR(view.homeButtonViewTrans->anchoredPosition().x, 30.0f, 0.01f);
        EXPECT_NEAR(view.nativeShareButtonViewTrans->anchoredPosition().x, -30.0f, 0.01f);
        EXPECT_NEAR(view.levelResultTxt->rectTransform()->anchoredPosition().x, 0.0f, 0.01f);
    }
}

TEST_F(IngameViewsTest, PressOnTheOpenScreenContinuesButNotOnAButton) {
    manager().GameOver();
    ASSERT_TRUE(world.StepUntil([&] { return end().gameObject().activeSelf(); }, 60));
    world.StepSeconds(0.6);

    // A press on the share button that slides off it: selected, so no continue, and no click.
    const glm::vec2 share = end().nativeShareButtonViewTrans->CanvasRect().Center();
    world.Press(share);
    EXPECT_NE(engine::EventSystem::Current().currentSelected(), nullptr);
    // Released away from the button, at the canvas origin, so press and release do not form a
    // click.
    engine::Input::QueueRelease(TapScript::CanvasToWindow({0.0f, 0.0f}));
    world.Step();
    // Gives a wrongly started continue time to show: a scene change would have left Ingame by the
    // check.
    world.StepSeconds(1.0);
    EXPECT_EQ(world.Scene(), "Ingame");

    // The headline is not a button, so a press there selects nothing and counts as the open
    // screen.
    world.Tap(end().levelResultTxt->rectTransform());
    ASSERT_TRUE(world.StepUntil([&] { return world.Scene() == "Loading"; }, 30));
    // Loading is only the scene in between; after a loss the game scene itself is the one loaded
    // next.
    EXPECT_EQ(SceneLoader::TargetScene(), "Ingame");
}

TEST_F(IngameViewsTest, HomeButtonLeadsHome) {
    manager().GameOver();
    ASSERT_TRUE(world.StepUntil([&] { return end().gameObject().activeSelf(); }, 60));
    world.StepSeconds(0.6);
    world.Tap(end().homeButtonViewTrans);
    ASSERT_TRUE(world.StepUntil([&] { return world.Scene() == "Home"; }, 120));
    world.Step();
    // The views are still reachable after the scene has gone: they are switched off, not
    // destroyed, so their parked positions can be read.
    EXPECT_FALSE(host().gameObject().activeSelf());
    // Hidden with its scene: parked for the next showing.
    EXPECT_EQ(end().homeButtonViewTrans->anchoredPosition().x, -150.0f);
    EXPECT_EQ(end().levelResultTxt->rectTransform()->anchoredPosition().x, -700.0f);
}

}  // namespace
}  // namespace brimtol::test
