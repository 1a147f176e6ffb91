/*
 * Checks the home screen's motion, saved values and bouncing ball by stepping a simulated world at
 * 60 frames a second. The fixture loads the scene and waits for its view to settle; the tests then
 * tap buttons or change the store and read positions, texts and active flags back. The ball test
 * builds its own pillar, ball and manager in a loaded home scene, so that it can set the starting
 * speed itself.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "engine/core/game_object.h"
#include "engine/render/material.h"
#include "engine/render/mesh_builders.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/text.h"
#include "records/preference_key.h"
#include "screens/home_manager.h"
#include "screens/home_view_controller.h"
#include "screens_world.h"

namespace brimtol::test {
namespace {

constexpr double kDt = 1.0 / 60.0;

// The home scene opened directly, its view slid in.
class HomeTest : public ::testing::Test {
  protected:
    HomeTest() : world(kDt) {
        world.Load("Home");
        world.Step();
        // The slide-in has to be over before a test taps, or the buttons would still be moving and
        // the positions read would not be resting ones.
        world.StepSeconds(0.6);
    }

    HomeViewController& home() { return *world.views().HomeViewController(); }

    ScreensWorld world;
};

// A button and the three buttons it slides out. Pointers to members are held instead of objects
// because the table below exists before any world does; each test applies them to its own home
// view.
struct Fan {
    const char* name;
    engine::RectTransform* HomeViewController::*button;
    std::array<engine::RectTransform * HomeViewController::*, 3> members;
    // The x at which the three buttons rest while the fan is closed; open, they rest at 0.
    float parkedX;
};

const Fan kFans[] = {
    {"setting",
     &HomeViewController::settingButtonViewTrans,
     {&HomeViewController::soundButtonsTrans, &HomeViewController::musicButtonsTrans,
      &HomeViewController::rateAppButtonViewTrans},
     -150.0f},
    {"services",
     &HomeViewController::servicesButtonViewTrans,
     {&HomeViewController::nativeShareButtonViewTrans,
      &HomeViewController::facebookShareButtonViewTrans,
      &HomeViewController::twitterShareButtonViewTrans},
     150.0f},
};

TEST_F(HomeTest, FanButtonsSlideOutOneAfterAnotherAndBack) {
    for (const Fan& fan : kFans) {
        // Two taps per fan: the first opens it to 0, the second closes it. The second pass takes
        // its starting positions from where the first one ended.
        for (const float target : {0.0f, fan.parkedX}) {
            std::array<float, 3> from{};
            for (std::size_t i = 0; i < 3; ++i) {
                from[i] = (home().*fan.members[i])->anchoredPosition().x;
            }
            // Negative means not moved yet; the time of the first movement replaces it once.
            std::array<double, 3> started{-1.0, -1.0, -1.0};
            world.Tap(home().*fan.button);
            // Sixty frames are one second, enough for the three staggered slides to finish.
            // Positions are read before each step, so a move already made during the tap is caught
            // in the first round.
            for (int frame = 0; frame < 60; ++frame) {
                for (std::size_t i = 0; i < 3; ++i) {
                    const float x = (home().*fan.members[i])->anchoredPosition().x;
                    if (started[i] < 0.0 && x != from[i]) {
                        started[i] = world.Now();
                    }
                }
                world.Step();
            }
            for (std::size_t i = 0; i < 3; ++i) {
                SCOPED_TRACE(std::string(fan.name) + " button " + std::to_string(i));
                EXPECT_NEAR((home().*fan.members[i])->anchoredPosition().x, target, 0.01f);
                // Stops here if a button never moved, so that the -1 marker does not enter the
                // differences below.
                ASSERT_GE(started[i], 0.0);
                if (i > 0) {
                    // The delay is 0.08 s, or 4.8 frames, so a start can only be seen on a whole
                    // frame after it: five frames are 0.0833 s, inside the range from 0.08 to
                    // about 0.0967.
                    EXPECT_GE(started[i] - started[i - 1], 0.08 - 1e-9);
                    EXPECT_LE(started[i] - started[i - 1], 0.08 + kDt + 1e-9);
                }
            }
        }
    }
}

TEST_F(HomeTest, ComingBackParksEverythingAndSlidesItInAgain) {
    // The setting fan is opened first, so its buttons have to be brought back from 0 and do not
    // merely stay where they were.
    world.Tap(home().settingButtonViewTrans);
    world.StepSeconds(0.8);
    world.views().LoadScene("Home", 0.3f);
    ASSERT_TRUE(world.StepUntil([&] { return world.Scene() == "Loading"; }, 60));
    world.Step();
    const struct {
        engine::RectTransform* HomeViewController::*element;
        float parkedX;
    } parked[] = {
        {&HomeViewController::gameNameTrans, -700.0f},
        {&HomeViewController::currentLevelTxtTrans, -600.0f},
        {&HomeViewController::settingButtonViewTrans, -150.0f},
        {&HomeViewController::servicesButtonViewTrans, 150.0f},
        {&HomeViewController::soundButtonsTrans, -150.0f},
        {&HomeViewController::musicButtonsTrans, -150.0f},
        {&HomeViewController::rateAppButtonViewTrans, -150.0f},
        {&HomeViewController::nativeShareButtonViewTrans, 150.0f},
        {&HomeViewController::facebookShareButtonViewTrans, 150.0f},
        {&HomeViewController::twitterShareButtonViewTrans, 150.0f},
    };
    // Compared exactly: while the view is hidden its elements must sit on their parked places,
    // with no remainder of an unfinished slide.
    for (const auto& p : parked) {
        EXPECT_EQ((home().*p.element)->anchoredPosition().x, p.parkedX);
    }
    EXPECT_EQ(home().tapToPlayTextTrans->transform().LocalScale(), glm::vec3(0.0f));

    ASSERT_TRUE(world.StepUntil([&] { return home().gameObject().activeSelf(); }, 120));
    // The first eased step barely leaves the parked place.
    EXPECT_NEAR(home().gameNameTrans->anchoredPosition().x, -700.0f, 0.1f);
    EXPECT_NEAR(home().currentLevelTxtTrans->anchoredPosition().x, -600.0f, 0.1f);
    EXPECT_NEAR(home().settingButtonViewTrans->anchoredPosition().x, -150.0f, 0.1f);
    EXPECT_NEAR(home().servicesButtonViewTrans->anchoredPosition().x, 150.0f, 0.1f);
    EXPECT_LT(home().tapToPlayTextTrans->transform().LocalScale().x, 0.01f);
    world.StepSeconds(0.6);
    EXPECT_NEAR(home().gameNameTrans->anchoredPosition().x, 0.0f, 0.01f);
    EXPECT_NEAR(home().tapToPlayTextTrans->transform().LocalScale().x, 1.0f, 1e-3f);
    // The fans came back closed and parked.
    EXPECT_EQ(home().settingButtonTurn, 1);
    EXPECT_EQ(home().soundButtonsTrans->anchoredPosition().x, -150.0f);
}

TEST_F(HomeTest, LevelLineShowsTheSavedLevel) {
    EXPECT_EQ(home().currentLevelTxt->text(), "LEVEL: 1");
    world.store().SetInt(PreferenceKey::SAVED_LEVEL_PPK, 12);
    // Called by hand because the test stays on the same screen; showing the view is what reads the
    // saved level into the line.
    home().OnShow();
    EXPECT_EQ(home().currentLevelTxt->text(), "LEVEL: 12");
}

TEST_F(HomeTest, SoundToggleFlipsTheSwitchAndItsFaces) {
    const auto faces = [&] {
        return std::pair(home().soundOnButtonView->activeSelf(),
                         home().soundOffButtonView->activeSelf());
    };
    // The sound button is parked until the setting fan opens, so the fan has to be out before it
    // can be tapped.
    world.Tap(home().settingButtonViewTrans);
    world.StepSeconds(0.8);
    EXPECT_EQ(faces(), std::pair(true, false));
    world.Tap(home().soundButtonsTrans);
    // The default of -1 differs from both saved values, so a key that was never written cannot
    // pass for off or on.
    EXPECT_EQ(world.store().GetInt(PreferenceKey::SOUND_PPK, -1), 0);
    EXPECT_EQ(faces(), std::pair(false, true));
    world.Tap(home().soundButtonsTrans);
    EXPECT_EQ(world.store().GetInt(PreferenceKey::SOUND_PPK, -1), 1);
    EXPECT_EQ(faces(), std::pair(true, false));
}

TEST(HomeBall, FallingSpeedIsBelowTheLimitForOneFrameAtMost) {
    // In the home scene, which holds the view manager and the registry a home manager needs.
    ScreensWorld world(kDt);
    world.Load("Home");
    auto* pillar = engine::GameObject::Create("Pillar");
    auto* ball = engine::GameObject::Create("Ball")->AddComponent<engine::MeshRenderer>();
    ball->SetMesh(engine::BuildSphereMesh(0.5f, 8, 12));
    ball->SetSharedMaterial(std::make_shared<engine::Material>());
    ball->transform().SetPosition({0.0f, 40.0f, 0.0f});
    auto* manager = engine::GameObject::Create("HomeManager")->AddComponent<HomeManager>();
    // The manager's references and starting speed are filled in before the first step, since its
    // frames move this ball and turn this pillar.
    manager->mainCharacterMeshRender = ball;
    manager->bottomPillarTrans = &pillar->transform();
    manager->currentJumpVelocity = -100.0f;

    bool wasBelow = false;
    bool bounced = false;
    // 240 frames are four seconds, which also fixes the pillar's final angle: 4 times 30 is 120
    // degrees.
    for (int frame = 0; frame < 240; ++frame) {
        world.Step();
        const float v = manager->currentJumpVelocity;
        const bool below = v < manager->fallingSpeed;
        EXPECT_FALSE(below && wasBelow) << "frame " << frame << ", speed " << v;
        // Speeds are negative going down. The overshoot may be at most one frame's share of the
        // limit: a limit of -60 would allow about -61.
        EXPECT_GE(v, manager->fallingSpeed * (1.0f + static_cast<float>(kDt)) - 1e-3f);
        wasBelow = below;
        // Stays true once set. The exact comparison catches the frame in which the ball is given
        // its jump speed, before gravity changes it.
        bounced = bounced || v == manager->jumpVelocity;
        const float x = ball->transform().LocalScale().x;
        // The scale may pass either end by one frame's change, as a step can cross the limit
        // before the direction turns.
        EXPECT_GE(x, manager->minScale - manager->scalingFactor * static_cast<float>(kDt));
        EXPECT_LE(x, manager->maxScale + manager->scalingFactor * static_cast<float>(kDt));
    }
    EXPECT_TRUE(bounced);
    // The pillar turns 30 degrees a second.
    EXPECT_NEAR(pillar->transform().EulerAngles().y, 120.0f, 0.5f);
}

}  // namespace
}  // namespace brimtol::test
