/*
 * Tests how a ring is painted and how it breaks up, with rings taken from a GameWorld. The first
 * test repaints one pooled ring three times through InitValues and checks each slice's deadly flag
 * and material and the ring's yaw. The second notes where the slices of a ring are, shatters it
 * and steps the world, checking first that the slices fly off and then that the ring ends up
 * inactive, restored and back in the pool. The poses have to be noted before ShatterAllParts,
 * because all later checks measure against them.
 */
#include "gameplay/stack_controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/game_object.h"
#include "tests/gameplay/game_world.h"

namespace brimtol {
namespace {

using test::Entry;
using test::GameWorld;
using test::Rings;

TEST(StackControllerTest, InitValuesRewritesEveryPartAndTheYaw) {
    GameWorld world({.levels = {}});
    world.Load();
    StackController* ring = world.pool().GetStackController(StackType::STACK_6_PARTS);
    ring->gameObject().SetActive(true);
    const auto normal = std::make_shared<engine::Material>();
    const auto deadly = std::make_shared<engine::Material>();

    // Applied one after the other to the same ring: a reused ring keeps nothing.
    const struct {
        float yaw;
        // Indices with no slice in a six-part ring (7, 20, -1) must be ignored, and a repeated one
        // (5, 5) marks its slice once. The second case also proves that slices 0 and 3, deadly
        // after the first, are made safe again.
        std::vector<int> deadlyIndices;
        std::vector<bool> expected;
    } cases[] = {
        {45.0f, {0, 3}, {true, false, false, true, false, false}},
        {10.0f, {7, 20}, {false, false, false, false, false, false}},
        {300.0f, {5, 5, -1}, {false, false, false, false, false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "yaw " << c.yaw);
        ring->InitValues(c.yaw, std::make_shared<std::vector<int>>(c.deadlyIndices), normal,
                         deadly);
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            const StackPartController& part = *ring->stackPartControls[i];
            EXPECT_EQ(part.IsDeadlyPart(), c.expected[i]) << "part " << i;
            // Compares pointers: each slice must share the very material passed in, not a copy
            // that looks alike.
            EXPECT_EQ(part.meshRenderer->sharedMaterial(), c.expected[i] ? deadly : normal)
                << "part " << i;
        }
        const glm::vec3 angles = ring->transform().EulerAngles();
        EXPECT_NEAR(angles.x, 0.0f, 1e-3f);
        // The last case needs 300 back as 300, not as the equal angle -60.
        EXPECT_NEAR(angles.y, c.yaw, 1e-3f);
        EXPECT_NEAR(angles.z, 0.0f, 1e-3f);
    }
}

TEST(StackControllerTest, ShatteredRingFliesApartThenReturnsToThePoolWhole) {
    GameWorld world({.levels = {Entry(1, 10, {Rings(2)})}});
    world.Start();
    // The ball stays out of it: only the ring's own behaviour is under test.
    world.ball().gameObject().SetActive(false);
    StackController& ring = *GameWorld::RingsTopDown().front();
    const std::size_t parts = ring.stackPartControls.size();
    // Local poses are kept to check the restored ring, world-space centres to measure the flight.
    std::vector<glm::vec3> localPositions, localScales, centres;
    std::vector<glm::quat> localRotations;
    for (StackPartController* part : ring.stackPartControls) {
        localPositions.push_back(part->transform().LocalPosition());
        localScales.push_back(part->transform().LocalScale());
        localRotations.push_back(part->transform().LocalRotation());
        centres.push_back(part->GetCenterMeshPosition());
    }
    const float ringX = ring.transform().Position().x;
    // A foreign object hung on a slice, to see what becomes of it when the ring goes back to the
    // pool.
    engine::GameObject* attached =
        engine::GameObject::Create("Attached", &ring.stackPartControls[1]->transform());

    ring.ShatterAllParts();
    const double shatteredAt = world.app().runtime().GameTime();
    EXPECT_TRUE(ring.IsShattered());
    EXPECT_EQ(ring.transform().Parent(), nullptr);
    EXPECT_EQ(world.manager().CurrentBrokenStack(), 1);
    // One ring broken out of two: 1 / 2 = 0.5.
    EXPECT_FLOAT_EQ(world.hud().LevelProgress(), 0.5f);
    for (StackPartController* part : ring.stackPartControls) {
        EXPECT_FALSE(part->rigid->isKinematic());
    }

    // Thrown off: up (the slices are light, so the kick outweighs the set fall speed and
    // clears them out of a driving ball's way), outward along world x on its side, and
    // tumbling: the kick lands at the ring's centre, off each slice's own centre, on top of
    // the torque about -x.
    world.StepSeconds(0.2);
    for (std::size_t i = 0; i < parts; ++i) {
        const StackPartController& part = *ring.stackPartControls[i];
        const glm::vec3 now = part.GetCenterMeshPosition();
        EXPECT_GT(now.y, centres[i].y + 0.5f) << "part " << i << " is not thrown up";
        EXPECT_GT(glm::length(part.rigid->angularVelocity()), 1.0f)
            << "part " << i << " does not tumble";
        // Signed offset from the ring's centre before the break. A slice going from -0.5 to -0.8
        // passes both checks below: 0.8 > 0.5, and the product 0.4 is positive. One ending at +0.8
        // would pass the first but fail the second.
        const float before = centres[i].x - ringX;
        if (std::abs(before) > 0.1f) {
            EXPECT_GT(std::abs(now.x - ringX), std::abs(before)) << "part " << i << " not outward";
            EXPECT_GT((now.x - ringX) * before, 0.0f) << "part " << i << " crossed the ring";
        } else {
            EXPECT_LT(now.x, ringX) << "part " << i << " above the origin goes to -x";
        }
    }

    // Together with the check after the loop, the time limit in here pins the deactivation to the
    // step that reaches one second of game time; the 1e-6 absorbs rounding in the summed steps.
    while (ring.gameObject().activeSelf()) {
        EXPECT_TRUE(ring.IsShattered());
        EXPECT_LT(world.app().runtime().GameTime() - shatteredAt, 1.0 + 1e-6);
        world.Step();
    }
    EXPECT_GE(world.app().runtime().GameTime() - shatteredAt, 1.0 - 1e-6);
    EXPECT_FALSE(ring.IsShattered());
    for (std::size_t i = 0; i < parts; ++i) {
        const engine::Transform& part = ring.stackPartControls[i]->transform();
        EXPECT_TRUE(ring.stackPartControls[i]->rigid->isKinematic());
        EXPECT_NEAR(glm::distance(part.LocalPosition(), localPositions[i]), 0.0f, 1e-5f);
        EXPECT_EQ(part.LocalScale(), localScales[i]) << "part " << i << " comes back shrunk";
        // A quaternion and its negative are the same rotation, so the absolute dot product is what
        // must be 1.
        EXPECT_NEAR(std::abs(glm::dot(part.LocalRotation(), localRotations[i])), 1.0f, 1e-6f);
    }
    // The foreign object is let go and stays active, so a reused ring does not carry it along.
    EXPECT_EQ(attached->transform().Parent(), nullptr);
    EXPECT_TRUE(attached->activeInHierarchy());
    // Going back to the pool must not count the ring as broken a second time.
    EXPECT_EQ(world.manager().CurrentBrokenStack(), 1);
    EXPECT_EQ(world.pool().GetStackController(StackType::STACK_6_PARTS), &ring);
}

}  // namespace
}  // namespace brimtol
