#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "content/level_table.h"
#include "content/scenes/ingame_scene.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "tests/gameplay/game_world.h"

// What the player sees while the ball drives down the largest shipped level: where the
// camera puts the ball and the rings ahead of it, and whether debris hides them.

namespace brimtol {
namespace {

using test::GameWorld;

// Every picture is letterboxed to 9:16.
constexpr glm::vec2 kPicture(540.0f, 960.0f);

// Plays the largest level with the bot for a few seeds and calls `frame` in every frame of a
// drive: from the first ring the held ball breaks until it is let go. `firstOfAttempt` is
// true in the first such frame of each seed's attempt.
void ForEachDriveFrame(const std::function<void(GameWorld&, bool firstOfAttempt)>& frame,
                       MotionMode motion = MotionMode::Full) {
    const std::vector<LevelConfig> table = LevelTable::LoadEmbedded();
    const int largest =
        std::max_element(table.begin(), table.end(), [](const auto& a, const auto& b) {
            return a.MinLevel() < b.MinLevel();
        })->MinLevel();
    int frames = 0;
    for (std::uint64_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        GameWorld world({.levels = table, .testingLevel = largest, .seed = seed, .motion = motion});
        world.Load();
        const PlayerController& ball = world.ball();
        int brokenAtPress = 0;
        bool first = true;
        world.PlayWithBot(36000, [&] {
            const int broken = world.manager().CurrentBrokenStack();
            if (!ball.IsTouchingScreen()) {
                brokenAtPress = broken;
            } else if (ball.PlayerState() == PlayerState::Player_Living && broken > brokenAtPress) {
                ++frames;
                frame(world, first);
                first = false;
            }
        });
        ASSERT_EQ(world.manager().CurrentBrokenStack(), world.manager().TotalStack());
    }
    // Long drives, immortal ones among them, or the checks prove little.
    EXPECT_GT(frames, 300);
}

// The tops of the first `count` whole rings below the ball, in the ball's column.
std::vector<glm::vec3> LandingPointsBelow(const PlayerController& ball, int count) {
    const glm::vec3 centre = ball.transform().Position();
    std::vector<glm::vec3> points;
    for (const StackController* ring : GameWorld::RingsTopDown()) {
        const float top = ring->GetTopYAxis();
        if (top <= centre.y - IngameLayout::kBallRadius &&
            static_cast<int>(points.size()) < count) {
            points.emplace_back(centre.x, top, centre.z);
        }
    }
    return points;
}

// Of the picture's height, from the top.
float HeightFraction(glm::vec3 world) {
    return engine::Camera::main()->WorldToScreenPoint(world, kPicture).y / kPicture.y;
}

TEST(DrivingViewTest, TheBallStaysInTheMiddleThirdWithTheNextTwoRingsInView) {
    float highest = 1.0f;
    float lowest = 0.0f;
    float lowestRing = 0.0f;
    ForEachDriveFrame([&](GameWorld& world, bool) {
        const float y = HeightFraction(world.ball().transform().Position());
        highest = std::min(highest, y);
        lowest = std::max(lowest, y);
        for (const glm::vec3& point : LandingPointsBelow(world.ball(), 2)) {
            lowestRing = std::max(lowestRing, HeightFraction(point));
        }
    });
    EXPECT_GE(highest, 1.0f / 3.0f) << "the ball drove at " << highest << " of the height";
    EXPECT_LE(lowest, 2.0f / 3.0f) << "the ball drove at " << lowest << " of the height";
    EXPECT_LE(lowestRing, 1.0f) << "a ring ahead was at " << lowestRing << " of the height";
}

// The calmer camera of reduced motion lags further behind a drive, never so far that the ball or
// the rings it drives at leave the picture.
TEST(DrivingViewTest, WithReducedMotionTheBallAndTheNextTwoRingsStayInView) {
    float lowest = 0.0f;
    float lowestRing = 0.0f;
    ForEachDriveFrame(
        [&](GameWorld& world, bool) {
            lowest = std::max(lowest, HeightFraction(world.ball().transform().Position()));
            for (const glm::vec3& point : LandingPointsBelow(world.ball(), 2)) {
                lowestRing = std::max(lowestRing, HeightFraction(point));
            }
        },
        MotionMode::Reduced);
    EXPECT_LE(lowest, 0.75f) << "the ball drove at " << lowest << " of the height";
    EXPECT_LE(lowestRing, 1.0f) << "a ring ahead was at " << lowestRing << " of the height";
}

// Whether the segment from `from` to `to` passes through a triangle of `renderer`'s mesh.
bool Crosses(const engine::MeshRenderer& renderer, glm::vec3 from, glm::vec3 to) {
    const engine::Mesh& mesh = *renderer.mesh();
    const glm::mat4 model = renderer.transform().LocalToWorldMatrix();
    const auto corner = [&](std::size_t i) {
        return glm::vec3(model * glm::vec4(mesh.vertices[mesh.indices[i]].position, 1.0f));
    };
    const glm::vec3 along = to - from;
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const glm::vec3 a = corner(i);
        const glm::vec3 e1 = corner(i + 1) - a;
        const glm::vec3 e2 = corner(i + 2) - a;
        const glm::vec3 p = glm::cross(along, e2);
        const float det = glm::dot(e1, p);
        if (std::abs(det) < 1e-9f) {
            continue;
        }
        const glm::vec3 s = from - a;
        const glm::vec3 q = glm::cross(s, e1);
        const float u = glm::dot(s, p) / det;
        const float v = glm::dot(along, q) / det;
        const float t = glm::dot(e2, q) / det;
        if (u >= 0.0f && v >= 0.0f && u + v <= 1.0f && t > 0.0f && t < 1.0f) {
            return true;
        }
    }
    return false;
}

TEST(DrivingViewTest, DebrisNeverHidesTheBallOrTheRingUnderIt) {
    // The slices of a broken ring are thrown by the physics steps after the break; until
    // then they are the ring the ball is breaking through, not debris.
    constexpr double kThrownAfter = 0.045;
    std::map<const StackController*, double> brokenAt;
    int hidden = 0;
    std::string first;
    ForEachDriveFrame([&](GameWorld& world, bool firstOfAttempt) {
        if (firstOfAttempt) {
            brokenAt.clear();
        }
        const double now = engine::Time::GameTime();
        const glm::vec3 eye = engine::Camera::main()->transform().Position();
        std::vector<glm::vec3> targets = {world.ball().transform().Position()};
        for (const glm::vec3& point : LandingPointsBelow(world.ball(), 1)) {
            // On the ring's top, a hair above it.
            targets.push_back(point + glm::vec3(0.0f, 1e-3f, 0.0f));
        }
        for (const StackController* ring : StackController::All()) {
            if (!ring->IsShattered()) {
                brokenAt.erase(ring);
                continue;
            }
            if (now - brokenAt.try_emplace(ring, now).first->second < kThrownAfter) {
                continue;
            }
            for (const StackPartController* part : ring->stackPartControls) {
                for (std::size_t i = 0; i < targets.size(); ++i) {
                    if (Crosses(*part->meshRenderer, eye, targets[i])) {
                        if (hidden++ == 0) {
                            first = testing::PrintToString(world.app().runtime().FrameCount()) +
                                    (i == 0 ? " (the ball)" : " (the ring under it)");
                        }
                    }
                }
            }
        }
    });
    EXPECT_EQ(hidden, 0) << "debris hid what the player must see, first in frame " << first;
}

}  // namespace
}  // namespace brimtol
