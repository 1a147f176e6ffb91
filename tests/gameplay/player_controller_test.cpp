/*
 * Plays short attempts on a still tower, frame by frame, and compares the ball's velocity, meter,
 * state and ring count with values worked out by hand. GameWorld builds the level and supplies
 * input, the tests step it, and StepUntil() bounds each wait with a frame limit, so an event that
 * never comes fails an assertion. Input read in one frame moves the ball only from the next, which
 * is why checks on a press or release step twice. Rings are fetched and made deadly only after
 * Start(), or after a first Step() that follows Load().
 */
#include "gameplay/player_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/input/input.h"
#include "gameplay/fading_stack_controller.h"
#include "tests/gameplay/game_world.h"

namespace brimtol {
namespace {

using test::Entry;
using test::GameWorld;
using test::Rings;
using test::Subscription;

// A still tower of `rings` safe six-part rings.
GameWorld Tower(int rings) {
    return GameWorld({.levels = {Entry(1, 100, {Rings(rings)})}});
}

// True after a frame in which the ball bounced: only a landing sets the jump velocity.
bool Bounced(const PlayerController& ball) {
    // Exact comparison works because a landing assigns this value, while the next frame of free
    // flight already adds gravity to it: 15 becomes 15 - 40 * dt.
    return ball.CurrentJumpVelocity() == ball.jumpUpVelocity;
}

TEST(PlayerControllerTest, FreeBounceRisesToItsHeightAndPeaksOnTime) {
    GameWorld world = Tower(2);
    world.Start();
    PlayerController& ball = world.ball();
    EXPECT_EQ(ball.PlayerState(), PlayerState::Player_Living) << "the ball started too late";
    const glm::vec3 start = ball.transform().Position();
    ASSERT_TRUE(world.StepUntil([&] { return Bounced(ball); }, 120));

    // 15^2 / (2 * 40) high after 15 / 40 s; only the frame sampling differs.
    const float landedY = ball.transform().Position().y;
    float top = landedY;
    int topFrame = 0;
    // With a step of 1/60 s the peak comes after 22.5 frames and the next landing after about 45,
    // so 40 frames cover the whole rise without a second bounce.
    for (int frame = 1; frame <= 40; ++frame) {
        world.Step();
        const glm::vec3 position = ball.transform().Position();
        EXPECT_EQ(position.x, start.x);
        EXPECT_EQ(position.z, start.z);
        // The strict comparison keeps the first frame that reached the highest position.
        if (position.y > top) {
            top = position.y;
            topFrame = frame;
        }
    }
    // The expected height is 225 / 80 = 2.8125. It is measured from the landing position, because
    // the ball started the attempt higher up.
    EXPECT_NEAR(top - landedY, 15.0f * 15.0f / 80.0f, 0.01f);
    // The true peak at 0.375 s can lie between two frames, so the time may be off by one frame.
    EXPECT_NEAR(topFrame * world.dt(), 15.0f / 40.0f, world.dt());
}

TEST(PlayerControllerTest, PressDrivesTheBallDownFromTheNextFrameAndKeepsAccelerating) {
    GameWorld world = Tower(6);
    world.Start();
    PlayerController& ball = world.ball();
    ASSERT_TRUE(world.StepUntil([&] { return Bounced(ball); }, 120));
    // fallDownVelocity serves two purposes in these tests: it is the acceleration added per
    // second, and also the terminal speed of a free fall.
    const float g = ball.fallDownVelocity;
    const float dt = world.dt();

    world.Hold(true);
    world.Step();
    EXPECT_TRUE(ball.IsTouchingScreen());
    EXPECT_FLOAT_EQ(ball.CurrentJumpVelocity(), ball.jumpUpVelocity + g * dt)
        << "input read in a frame acts on the next frame's motion";
    world.Step();
    // The drive replaces the upward velocity with -10 and adds one frame of gravity in the same
    // step. At 1/60 s that gives about -10.67, whatever the ball's speed was before.
    EXPECT_FLOAT_EQ(ball.CurrentJumpVelocity(), -10.0f - 40.0f * dt);
    // Twenty more frames take the velocity to about -24 at 1/60 s. The ball meets rings on the
    // way, so this also shows that breaking one does not slow the drive.
    for (int frame = 0; frame < 20; ++frame) {
        const float before = ball.CurrentJumpVelocity();
        world.Step();
        EXPECT_FLOAT_EQ(ball.CurrentJumpVelocity(), before + g * dt) << "frame " << frame;
    }
}

TEST(PlayerControllerTest, PressAndReleaseInOneFrameChangeNothing) {
    GameWorld world = Tower(2);
    world.Start();
    PlayerController& ball = world.ball();
    ASSERT_TRUE(world.StepUntil([&] { return Bounced(ball); }, 120));
    // Both events are queued before a single step, so they are handled in the same frame and the
    // ball ends that frame untouched.
    engine::Input::QueuePress({0.0f, 0.0f});
    engine::Input::QueueRelease({0.0f, 0.0f});
    world.Step();
    EXPECT_FALSE(ball.IsTouchingScreen());
    // A press that had been remembered would show up one frame later as the drive velocity, so the
    // following frame is checked for plain gravity.
    const float before = ball.CurrentJumpVelocity();
    world.Step();
    EXPECT_FLOAT_EQ(ball.CurrentJumpVelocity(), before + ball.fallDownVelocity * world.dt());
}

TEST(PlayerControllerTest, ReleasingAFastDriveCutsTheVelocityToExactlyTerminal) {
    GameWorld world = Tower(20);
    world.Hold(true);
    world.Start();
    PlayerController& ball = world.ball();
    // Passing -45 proves that a held drive is not limited to the terminal -40. From -10 it takes
    // over 50 frames at 1/60 s, hence the taller tower.
    ASSERT_TRUE(world.StepUntil([&] { return ball.CurrentJumpVelocity() < -45.0f; }, 300));
    ASSERT_FALSE(ball.IsImmortal());

    world.Hold(false);
    world.Step();
    EXPECT_LT(ball.CurrentJumpVelocity(), -45.0f) << "the release acts from the next frame";
    world.Step();
    EXPECT_EQ(ball.CurrentJumpVelocity(), ball.fallDownVelocity);
    // Falling freely, each frame that passes -40 is followed by one at exactly -40.
    for (int frame = 0; frame < 6 && !Bounced(ball); ++frame) {
        const float before = ball.CurrentJumpVelocity();
        world.Step();
        // At 1/60 s the velocity goes -40, -40.67, -40 and so on. The cut depends on the velocity
        // before the step, so the step from -40 itself is not checked.
        if (before < ball.fallDownVelocity && !Bounced(ball)) {
            EXPECT_EQ(ball.CurrentJumpVelocity(), ball.fallDownVelocity) << "frame " << frame;
        }
    }
}

TEST(PlayerControllerTest, MeterRisesPerRingBrokenAndFallsPerBounceWithinItsBounds) {
    GameWorld world = Tower(14);
    world.Start();
    PlayerController& ball = world.ball();
    IngameManager& manager = world.manager();
    const float dt = world.dt();
    const float threshold = ball.timeCountToEnableImmortalMode;

    float meter = ball.CurrentTimeCount();
    int broken = 0;
    int bounces = 0;
    int bouncesAtZero = 0;
    // Checks one frame against the rule: +dt per ring broken, -dt per bounce, else unchanged.
    const auto step = [&] {
        world.Step();
        // A break is tested before a bounce, and each branch compares with the meter saved from
        // the previous frame. The upper bound is the threshold, the lower one zero.
        if (manager.CurrentBrokenStack() == broken + 1) {
            EXPECT_FLOAT_EQ(ball.CurrentTimeCount(), std::min(meter + dt, threshold));
        } else if (Bounced(ball)) {
            EXPECT_FLOAT_EQ(ball.CurrentTimeCount(), std::clamp(meter - dt, 0.0f, threshold));
            // Counts only bounces that began with an exactly empty meter, where the clamp is what
            // keeps the value from going negative.
            bouncesAtZero += meter == 0.0f ? 1 : 0;
            ++bounces;
        } else {
            EXPECT_EQ(ball.CurrentTimeCount(), meter);
        }
        // The branches above recognise a break as exactly one more ring, so two in one frame would
        // be judged by the wrong rule.
        EXPECT_LE(manager.CurrentBrokenStack() - broken, 1);
        broken = manager.CurrentBrokenStack();
        meter = ball.CurrentTimeCount();
    };
    // Drive through three rings, bounce until the meter is empty and once more, drive through
    // two more rings, bounce three times.
    const struct {
        bool hold;
        // Both limits are running totals over the whole attempt: 3 then 5 means two more rings,
        // and 5 then 8 means three more bounces.
        int untilBroken;
        int untilBounces;
    } timeline[] = {{true, 3, 0}, {false, 0, 5}, {true, 5, 0}, {false, 0, 8}};
    for (const auto& phase : timeline) {
        world.Hold(phase.hold);
        // The cap of 600 frames turns a stalled phase into a failed assertion below instead of an
        // endless loop.
        for (int frame = 0; frame < 600 && (phase.hold ? broken < phase.untilBroken
                                                       : bounces < phase.untilBounces);
             ++frame) {
            step();
        }
        if (phase.hold) {
            ASSERT_EQ(broken, phase.untilBroken);
        } else {
            ASSERT_EQ(bounces, phase.untilBounces);
        }
    }
    EXPECT_FALSE(ball.IsImmortal());
    // Three rings add 3 * dt, which about three bounces use up. A rounding remainder would be
    // cleared by the fourth, so at least the fifth starts from zero.
    EXPECT_GE(bouncesAtZero, 1) << "no bounce at an empty meter: the lower bound went untested";
}

TEST(PlayerControllerTest, ImmortalModeStartsAtTheThresholdShattersDeadlyRingsAndEnds) {
    GameWorld world = Tower(10);
    world.Load();
    PlayerController& ball = world.ball();
    const float dt = world.dt();
    // Reached at the third ring broken in one drive.
    ball.timeCountToEnableImmortalMode = 2.5f * dt;
    world.Hold(true);
    world.Step();
    // The list is taken while the tower is whole, so its indexes still name the same rings after
    // some have been broken.
    const std::vector<StackController*> rings = GameWorld::RingsTopDown();
    // Rings 0 to 2 stay safe because the ball must break them as an ordinary ball before the mode
    // starts.
    for (std::size_t i = 3; i < rings.size(); ++i) {
        GameWorld::MakeAllDeadly(*rings[i]);
    }

    ASSERT_TRUE(world.StepUntil([&] { return ball.IsImmortal(); }, 300));
    const std::int64_t startFrame = world.app().runtime().FrameCount();
    EXPECT_EQ(world.manager().CurrentBrokenStack(), 3);
    // Two rings give 2 * dt, below the threshold of 2.5 * dt. The third would give 3 * dt and is
    // capped, which makes exact equality hold.
    EXPECT_EQ(ball.CurrentTimeCount(), ball.timeCountToEnableImmortalMode);
    EXPECT_TRUE(ball.fireEffect->gameObject().activeInHierarchy());
    EXPECT_TRUE(ball.fireEffect->isPlaying());

    // Holding: the all-deadly rings shatter, each leaving a fading ring.
    ASSERT_TRUE(world.StepUntil([&] { return world.manager().CurrentBrokenStack() == 5; }, 120));
    EXPECT_EQ(ball.PlayerState(), PlayerState::Player_Living);
    EXPECT_EQ(ball.CurrentTimeCount(), 0.0f);
    // Each where its ring was: on the tower's axis, not at the slice under the ball. The pool
    // hands out its free rings first to last.
    const std::vector<FadingStackController*>& fading = world.effects().ListFadingStackControl();
    // Five rings broken less the three from before the mode leaves two, so exactly two fading
    // rings must be active, and they pair with rings[3] and rings[4].
    ASSERT_GE(fading.size(), 2u);
    EXPECT_EQ(std::count_if(fading.begin(), fading.end(),
                            [](const FadingStackController* ring) {
                                return ring->gameObject().activeInHierarchy();
                            }),
              2);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_LT(
            glm::distance(fading[i]->transform().Position(), rings[3 + i]->transform().Position()),
            1e-4f)
            << "fading ring " << i;
    }

    // Not holding: it bounces on an all-deadly ring, harmlessly, in both modes.
    world.Hold(false);
    ASSERT_TRUE(world.StepUntil([&] { return Bounced(ball); }, 120));
    EXPECT_TRUE(ball.IsImmortal());
    StackController* bouncedOn = ball.ClosestStackControl();
    ASSERT_NE(bouncedOn, nullptr);
    // The release acts a frame late, so another ring may still break after the fifth. The count is
    // therefore read once the ball bounces, not assumed to be 5.
    const int brokenBeforeBouncing = world.manager().CurrentBrokenStack();
    EXPECT_TRUE(bouncedOn->stackPartControls.front()->IsDeadlyPart());

    ASSERT_TRUE(world.StepUntil([&] { return !ball.IsImmortal(); }, 400));
    const float lasted = static_cast<float>(world.app().runtime().FrameCount() - startFrame) * dt;
    // The end of the mode is only seen at a frame boundary, so one frame of difference is allowed,
    // plus a little for rounding.
    EXPECT_NEAR(lasted, ball.immortalModeTime, dt + 1e-4f);
    EXPECT_EQ(ball.CurrentTimeCount(), 0.0f);
    EXPECT_FALSE(ball.fireEffect->isPlaying());
    EXPECT_TRUE(ball.fireEffect->gameObject().activeSelf()) << "live flames are cut off";
    // When the mode ends the effect stops playing, but its object stays active so that particles
    // already in the air can finish. It is switched off within the next second and a frame.
    world.StepSeconds(1.0 + dt);
    EXPECT_FALSE(ball.fireEffect->gameObject().activeSelf());
    EXPECT_EQ(ball.PlayerState(), PlayerState::Player_Living);
    EXPECT_FALSE(bouncedOn->IsShattered());
    EXPECT_EQ(world.manager().CurrentBrokenStack(), brokenBeforeBouncing);
}

TEST(PlayerControllerTest, DrivingOntoADeadlyPartKillsTheBallThenEndsTheGameAFrameLater) {
    GameWorld world = Tower(3);
    world.Hold(true);
    world.Start();
    PlayerController& ball = world.ball();
    StackController& deadly = *GameWorld::RingsTopDown()[1];
    // Only the second ring is deadly, so the ball breaks one ring first and dies with a count of
    // 1.
    GameWorld::MakeAllDeadly(deadly);

    ASSERT_TRUE(
        world.StepUntil([&] { return ball.PlayerState() == PlayerState::Player_Died; }, 300));
    // In the frame of the death the manager still reports playing. Code that reacts to both states
    // must cope with this one frame in which they differ.
    EXPECT_EQ(world.manager().IngameState(), IngameState::Ingame_Playing);
    EXPECT_EQ(world.manager().CurrentBrokenStack(), 1);
    EXPECT_FALSE(deadly.IsShattered());
    EXPECT_FALSE(ball.meshRender->enabled());
    EXPECT_TRUE(ball.explodeEffect->gameObject().activeInHierarchy());
    EXPECT_FALSE(ball.trailEffect->activeSelf());
    // Input is still held here, so death itself has to clear the ball's touch state.
    EXPECT_FALSE(ball.IsTouchingScreen());
    const glm::vec3 diedAt = ball.transform().Position();

    world.Step();
    EXPECT_EQ(world.manager().IngameState(), IngameState::Ingame_GameOver);
    world.Step(30);
    EXPECT_EQ(ball.transform().Position(), diedAt) << "a dead ball moves";

    // A continued attempt puts the ball back on the top of the ring it died on.
    world.manager().SetContinueGame();
    // No frame is stepped between the call and these checks, so the ball must be restored inside
    // the call.
    EXPECT_EQ(ball.PlayerState(), PlayerState::Player_Living);
    EXPECT_FLOAT_EQ(ball.transform().Position().y, deadly.GetTopYAxis());
    EXPECT_TRUE(ball.meshRender->enabled());
    EXPECT_TRUE(ball.trailEffect->activeSelf());
}

TEST(PlayerControllerTest, BouncingOnDeadlyPartsDoesNoHarm) {
    GameWorld world = Tower(2);
    world.Start();
    PlayerController& ball = world.ball();
    GameWorld::MakeAllDeadly(*GameWorld::RingsTopDown().front());
    int bounces = 0;
    for (int frame = 0; frame < 180; ++frame) {
        world.Step();
        bounces += Bounced(ball) ? 1 : 0;
    }
    // A bounce cycle lasts 2 * 15 / 40 = 0.75 s, so 180 frames of 1/60 s hold about four. Asking
    // for three leaves room for the first fall.
    EXPECT_GE(bounces, 3);
    EXPECT_EQ(ball.PlayerState(), PlayerState::Player_Living);
    EXPECT_EQ(world.manager().CurrentBrokenStack(), 0);
}

TEST(PlayerControllerTest, CompletesTheLevelExactlyOnceThenOnlyBounces) {
    GameWorld world = Tower(2);
    // Declared before the subscriptions, whose callbacks hold references to them, so the lists are
    // destroyed after the subscriptions are.
    std::vector<IngameState> gameStates;
    std::vector<PlayerState> ballStates;
    // Subscribing before Start() is what lets the lists include the first change, to playing and
    // to living.
    Subscription<IngameState> onGame(IngameManager::GameStateChanged(),
                                     [&](IngameState s) { gameStates.push_back(s); });
    Subscription<PlayerState> onBall(PlayerController::PlayerStateChanged(),
                                     [&](PlayerState s) { ballStates.push_back(s); });
    world.Hold(true);
    world.Start();
    PlayerController& ball = world.ball();
    ASSERT_TRUE(world.StepUntil(
        [&] { return ball.PlayerState() == PlayerState::Player_CompletedLevel; }, 300));
    EXPECT_EQ(world.manager().IngameState(), IngameState::Ingame_CompletedLevel);
    EXPECT_EQ(world.SavedLevel(), 2);

    int landings = 0;
    for (int frame = 0; frame < 180; ++frame) {
        world.Step();
        landings += Bounced(ball) ? 1 : 0;
    }
    EXPECT_GE(landings, 2);
    // Comparing whole lists also catches a repeated notification, which a look at the final state
    // would miss.
    EXPECT_EQ(gameStates, (std::vector<IngameState>{IngameState::Ingame_Playing,
                                                    IngameState::Ingame_CompletedLevel}));
    EXPECT_EQ(ballStates, (std::vector<PlayerState>{PlayerState::Player_Living,
                                                    PlayerState::Player_CompletedLevel}));
    // The saved level moved from 1 to 2 at completion; a second completion during the later
    // landings could have moved it again.
    EXPECT_EQ(world.SavedLevel(), 2);
    // The celebration played once and has stopped by itself; another completion would have
    // restarted it.
    for (engine::ParticleSystem* effect : world.manager().completedLevelEffects) {
        EXPECT_TRUE(effect->gameObject().activeSelf());
        EXPECT_FALSE(effect->isPlaying());
    }
}

TEST(PlayerControllerTest, ReportsTheMeterEveryFrameUntilDeathAndNeverAfter) {
    GameWorld world = Tower(3);
    world.Hold(true);
    world.Load();
    PlayingViewController& hud = world.hud();
    // A value the ball never reports (its meter moves in whole frame steps): a frame whose
    // report overwrote it made a report.
    constexpr float kMark = 0.0123f;
    const auto stepReports = [&] {
        // The mark is written before each step, so a report that repeats the previous value is
        // still noticed.
        hud.UpdateImmortalModeTimeView(kMark, 1.0f);
        world.Step();
        return hud.ImmortalFill() != kMark;
    };
    EXPECT_TRUE(stepReports());
    GameWorld::MakeAllDeadly(*GameWorld::RingsTopDown()[1]);
    PlayerController& ball = world.ball();
    // The state is tested before the step, so the frame in which the ball dies must still deliver
    // a report.
    for (int frame = 0; frame < 300 && ball.PlayerState() != PlayerState::Player_Died; ++frame) {
        ASSERT_TRUE(stepReports()) << "no report in frame " << frame;
    }
    ASSERT_EQ(ball.PlayerState(), PlayerState::Player_Died);
    for (int frame = 0; frame < 30; ++frame) {
        EXPECT_FALSE(stepReports()) << "a report " << frame << " frames after death";
    }
}

}  // namespace
}  // namespace brimtol
