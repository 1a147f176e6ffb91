/*
 * Checks that SmoothDamp brings a point to its target along a critically damped curve without
 * overshooting. Repeated calls feed back the returned position and the velocity, which is updated
 * through its reference and carries the motion from one step to the next.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "engine/core/smooth_damp.h"

namespace engine {
namespace {

TEST(SmoothDampTest, ApproachesTheTargetWithoutEverPassingIt) {
    const struct {
        glm::vec3 start;
        glm::vec3 target;
        float smoothTime;
        float dt;
    } cases[] = {
        {{0, 10, 0}, {0, 0, 0}, 0.2f, 1.0f / 60.0f},
        {{3, -4, 12}, {-1, 2, 0}, 0.5f, 0.02f},
        {{0, 5, -10}, {0, -7, -10}, 0.05f, 1.0f / 3.0f},  // a long frame against a short time
    };
    for (const auto& c : cases) {
        glm::vec3 position = c.start;
        glm::vec3 velocity(0.0f);
        float distance = glm::length(c.target - c.start);
        for (int step = 0; step < 600; ++step) {
            position = SmoothDamp(position, c.target, velocity, c.smoothTime, c.dt);
            // The dot product stays at or below zero while the point is on the start's side of the
            // target; a positive value means it went past.
            ASSERT_LE(glm::dot(c.target - c.start, position - c.target), 0.0f) << "step " << step;
            const float next = glm::length(c.target - position);
            ASSERT_LE(next, distance + 1e-5f) << "step " << step;
            distance = next;
        }
        EXPECT_LT(distance, 1e-3f);
    }
}

TEST(SmoothDampTest, FollowsTheCriticallyDampedCurve) {
    // From rest, the gap shrinks as (1 + w t) e^(-w t) with w = 2 / smoothTime.
    const float smoothTime = 0.3f;
    const float dt = 1.0f / 60.0f;
    glm::vec3 position(0, 10, 0);
    glm::vec3 velocity(0.0f);
    for (int step = 1; step <= 60; ++step) {
        position = SmoothDamp(position, glm::vec3(0.0f), velocity, smoothTime, dt);
        // Here wt grows by 1/9 per step, so at step 9 it is 1 and the gap is 10 * 2 / e, about
        // 7.36.
        const float wt = 2.0f / smoothTime * dt * static_cast<float>(step);
        EXPECT_NEAR(position.y, 10.0f * (1.0f + wt) * std::exp(-wt), 0.05f) << "step " << step;
    }
}

TEST(SmoothDampTest, AStepThatWouldPassTheTargetLandsOnItAndStops) {
    glm::vec3 velocity(0, -1000, 0);
    // At this speed one step would carry the point many units beyond a target 1 unit away.
    const glm::vec3 position = SmoothDamp({0, 1, 0}, {0, 0, 0}, velocity, 0.3f, 0.02f);
    EXPECT_EQ(position, glm::vec3(0.0f));
    EXPECT_EQ(velocity, glm::vec3(0.0f));
}

}  // namespace
}  // namespace engine
