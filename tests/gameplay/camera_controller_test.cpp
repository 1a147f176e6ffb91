/*
 * Plays levels in a GameWorld and compares the camera's height with a target rebuilt from the
 * ball: its TargetY plus the gap between camera and ball. That gap is read before the first step,
 * while both still stand where they start. The cases are a whole level, a death, and a target that
 * begins above the camera.
 */
#include "gameplay/camera_controller.h"

#include <gtest/gtest.h>

#include "content/level_table.h"
#include "tests/gameplay/game_world.h"

namespace brimtol {
namespace {

using test::Entry;
using test::GameWorld;
using test::Rings;

TEST(CameraControllerTest, FollowsABotPlayedLevelDownOnlyAndNeverPastItsTarget) {
    GameWorld world({.levels = LevelTable::LoadEmbedded(), .testingLevel = 9, .seed = 4});
    world.Load();
    const engine::Transform& camera = world.camera().transform();
    const PlayerController& ball = world.ball();
    const float startY = camera.Position().y;
    const float originalDistance = startY - ball.transform().Position().y;
    float lastY = startY;
    int followingFrames = 0;
    const IngameState end = world.PlayWithBot(36000, [&] {
        const float y = camera.Position().y;
        EXPECT_LE(y, lastY) << "the camera moved up in frame "
                            << world.app().runtime().FrameCount();
        if (ball.PlayerState() == PlayerState::Player_Living) {
            ++followingFrames;
            EXPECT_GE(y, ball.TargetY() + originalDistance - 1e-4f)
                << "passed its target in frame " << world.app().runtime().FrameCount();
        }
        lastY = y;
    });
    ASSERT_EQ(end, IngameState::Ingame_CompletedLevel);
    // With no living frame the bound above would never have been checked, and the test would prove
    // nothing about the target.
    EXPECT_GT(followingFrames, 0);
    EXPECT_LT(lastY, startY - 20.0f) << "the camera did not follow the ball down";
    world.Step(60);
    EXPECT_EQ(camera.Position().y, lastY) << "the camera moved after the level was completed";
}

TEST(CameraControllerTest, StaysWhereItIsOnceTheBallHasDied) {
    GameWorld world({.levels = {Entry(1, 10, {Rings(3)})}});
    world.Hold(true);
    world.Load();
    const PlayerController& ball = world.ball();
    const float originalDistance =
        world.camera().transform().Position().y - ball.transform().Position().y;
    // The level's first frame builds the tower, so there are rings to mark only after this step.
    // Index 1 is the second ring from the top.
    world.Step();
    GameWorld::MakeAllDeadly(*GameWorld::RingsTopDown()[1]);
    ASSERT_TRUE(
        world.StepUntil([&] { return ball.PlayerState() == PlayerState::Player_Died; }, 300));
    const glm::vec3 diedAt = world.camera().transform().Position();
    // The death landing lowered the target: a camera still following would move.
    ASSERT_GT(diedAt.y, ball.TargetY() + originalDistance + 0.5f);
    world.Step(60);
    EXPECT_EQ(world.camera().transform().Position(), diedAt);
}

TEST(CameraControllerTest, HoldsWhileItsTargetIsAboveThenEasesDownWithoutPassingIt) {
    GameWorld world({.levels = {Entry(1, 10, {Rings(2)})}});
    world.Load();
    world.manager().firstStackYPosition = -6.0f;
    PlayerController& ball = world.ball();
    // Starting below 0 with no landing yet puts the camera's target above the camera.
    const glm::vec3 start = ball.transform().Position();
    ball.transform().SetPosition({start.x, -2.0f, start.z});
    const engine::Transform& camera = world.camera().transform();
    const float startY = camera.Position().y;
    // Taken after the ball was moved to -2, so this is startY + 2. While TargetY is 0 the target
    // is therefore startY + 2, two units above the camera.
    const float originalDistance = startY - ball.transform().Position().y;

    world.Step();
    ASSERT_TRUE(world.StepUntil(
        [&] {
            // A TargetY of 0 means no landing yet; the first other value ends the wait.
            if (ball.TargetY() == 0.0f) {
                EXPECT_EQ(camera.Position().y, startY) << "moved towards a target above it";
            }
            return ball.TargetY() != 0.0f;
        },
        120));
    const float target = ball.TargetY() + originalDistance;
    // With the gap of startY + 2 this needs a TargetY below -3, which the tower lowered to -6
    // makes room for. It leaves the camera more than one unit to descend.
    ASSERT_LT(target, startY - 1.0f);
    for (int frame = 0; frame < 120; ++frame) {
        world.Step();
        EXPECT_GE(camera.Position().y, target - 1e-4f) << "frame " << frame;
    }
    EXPECT_NEAR(camera.Position().y, target, 0.01f);
}

}  // namespace
}  // namespace brimtol
