/*
 * Checks the conversion from Euler angles to quaternions and back, and that reparenting with true
 * as the second argument keeps an object's world pose. The second test turns child and parent in
 * turn and then detaches the child.
 */
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/platform/headless_app.h"

namespace engine {
namespace {

void ExpectNear(glm::vec3 actual, glm::vec3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

TEST(TransformTest, EulerAnglesRoundTripInZeroTo360) {
    // A pitch of 90 makes yaw and roll turn about the same axis, so the whole turn must come back
    // as yaw.
    const glm::vec3 cases[] = {{0, 45, 0}, {0, 350, 0}, {90, 30, 0}, {10, 20, 30}, {0, -30, 0}};
    const glm::vec3 expected[] = {{0, 45, 0}, {0, 350, 0}, {90, 30, 0}, {10, 20, 30}, {0, 330, 0}};
    for (int i = 0; i < 5; ++i) {
        ExpectNear(Transform::QuatToEuler(Transform::EulerToQuat(cases[i])), expected[i]);
    }
}

TEST(TransformTest, ReparentingKeepsTheWorldPoseUnderAScaledTurnedParent) {
    HeadlessApp app;
    GameObject* pillar = GameObject::Create("pillar");
    pillar->transform().SetLocalScale({1, 10, 1});
    pillar->transform().SetEulerAngles({0, 30, 0});
    GameObject* ring = GameObject::Create("ring");
    ring->transform().SetPosition({0, -3, 4});
    ring->transform().SetParent(&pillar->transform(), true);
    ExpectNear(ring->transform().Position(), {0, -3, 4});
    // The parent is stretched tenfold along y, so the ring's local scale has to make up for it.
    ExpectNear(ring->transform().LossyScale(), {1, 1, 1});

    ring->transform().SetEulerAngles({0, 45, 0});
    pillar->transform().SetEulerAngles({0, 40, 0});
    // The parent turned 10 degrees further and carried the ring along: 45 + 10 = 55.
    ExpectNear(ring->transform().EulerAngles(), {0, 55, 0});

    ring->transform().SetParent(nullptr, true);
    ExpectNear(ring->transform().LocalScale(), {1, 1, 1});
    ExpectNear(ring->transform().EulerAngles(), {0, 55, 0});
}

}  // namespace
}  // namespace engine
