/*
 * Plays the loading and boot scenes in a headless world and checks the dotted text, the bar's
 * fill, the time a scene change takes and the view manager that outlives it. Each test builds its
 * own world, loads a scene and steps a frame before its first look at the views. Time then moves
 * only by stepping, so bounds allow for frames of 1/60 s. Tests that load Loading directly set
 * SceneLoader's target first, since that is where it goes next.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "screens/home_view_controller.h"
#include "screens/loading_view_controller.h"
#include "screens/scene_loader.h"
#include "screens_world.h"

namespace brimtol::test {
namespace {

constexpr double kDt = 1.0 / 60.0;

LoadingViewController& Loading(ScreensWorld& world) {
    return *world.views().LoadingViewController();
}

TEST(LoadingScene, TextRunsThroughItsDotsEveryTenthOfASecond) {
    ScreensWorld world(kDt);
    SceneLoader::SetTargetScene("Home");
    world.Load("Loading");
    world.Step();
    std::vector<std::pair<double, std::string>> shown = {
        {world.Now(), Loading(world).loadingTxt->text()}};
    // Fits three changes but not a fourth: the third comes after at most 3 × (0.1 + 1/60) = 0.35
    // s, the next after at least 0.4 s.
    while (world.Now() < shown.front().first + 0.35) {
        world.Step();
        if (Loading(world).loadingTxt->text() != shown.back().second) {
            shown.emplace_back(world.Now(), Loading(world).loadingTxt->text());
        }
    }
    const std::vector<std::string> expected = {"LOADING.", "LOADING..", "LOADING...", "LOADING."};
    ASSERT_EQ(shown.size(), expected.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].second, expected[i]);
        if (i > 0) {
            const double gap = shown[i].first - shown[i - 1].first;
            EXPECT_GE(gap, 0.1 - 1e-9);
            EXPECT_LE(gap, 0.1 + kDt + 1e-9);
        }
    }
}

TEST(LoadingScene, BarStartsOverOnEveryShowingAndStopsAt99Percent) {
    ScreensWorld world(kDt);
    SceneLoader::SetTargetScene("Home");
    world.Load("Loading");
    world.Step();
    world.StepSeconds(0.55);
    EXPECT_FLOAT_EQ(Loading(world).loadingSlider->fillAmount(), 0.99f);
    ASSERT_TRUE(world.StepUntil([&] { return world.Scene() == "Home"; }, 120));
    world.Step();
    EXPECT_FLOAT_EQ(Loading(world).loadingSlider->fillAmount(), 0.99f);

    world.views().LoadScene("Ingame", 0.3f);
    // Stops on the frame that shows the view, where the fill is 0.99 × (1/60) / 0.5 = 0.033; a
    // further step would fill more.
    ASSERT_TRUE(world.StepUntil([&] { return Loading(world).gameObject().activeSelf(); }, 120));
    // Shown again: emptied, then its first fill step in the same frame.
    EXPECT_FLOAT_EQ(Loading(world).loadingSlider->fillAmount(),
                    0.99f * static_cast<float>(kDt) / 0.5f);
    world.StepSeconds(0.5);
    EXPECT_FLOAT_EQ(Loading(world).loadingSlider->fillAmount(), 0.99f);
}

TEST(LoadingScene, SceneChangeTakesTheTwoDelays) {
    ScreensWorld world(kDt);
    world.Load("Home");
    world.Step();
    const double requested = world.Now();
    world.views().LoadScene("Home", 0.3f);
    // Loading must be seen first: the scene is already Home, so waiting for Home alone would end
    // at once.
    ASSERT_TRUE(world.StepUntil([&] { return world.Scene() == "Loading"; }, 120));
    EXPECT_GE(world.Now() - requested, 0.3 - 1e-9);
    EXPECT_EQ(SceneLoader::TargetScene(), "Home");
    ASSERT_TRUE(world.StepUntil([&] { return world.Scene() == "Home"; }, 120));
    // 0.3 s as asked for, then 0.6 s more before Home; the 0.2 s of slack below is 12 frames.
    EXPECT_GE(world.Now() - requested, 0.9 - 1e-9);
    EXPECT_LE(world.Now() - requested, 0.9 + 0.2);
    world.Step();
    EXPECT_TRUE(world.views().HomeViewController()->gameObject().activeSelf());
    EXPECT_FALSE(Loading(world).gameObject().activeSelf());
}

TEST(BootScene, OpensHomeAfterTwoSecondsWithTheViewManagerKept) {
    ScreensWorld world(kDt);
    world.Load("Boot");
    world.Step();
    ViewManager* views = ViewManager::Instance();
    ASSERT_NE(views, nullptr);
    // About 0.1 s short of the opening, so Boot must still be active; the 30 frames allowed next
    // are 0.5 s.
    world.StepSeconds(1.9);
    EXPECT_EQ(world.Scene(), "Boot");
    ASSERT_TRUE(world.StepUntil([&] { return world.Scene() == "Home"; }, 30));
    EXPECT_GE(world.Now(), 2.0);
    world.Step();
    EXPECT_EQ(ViewManager::Instance(), views);
    EXPECT_TRUE(views->HomeViewController()->gameObject().activeSelf());
}

}  // namespace
}  // namespace brimtol::test
