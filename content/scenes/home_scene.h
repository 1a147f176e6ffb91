#pragma once

#include "content/game_setup.h"

namespace brimtol {

// Scene layout of "Home": a short pillar rising from below the picture, topped with a ring of
// slices, and the ball bouncing on the ring's near side, framed between the title and the
// tap-to-play prompt of the home view.
struct HomeLayout {
    static constexpr float kPillarTopY = -1.3f;
    static constexpr float kPillarZ = 4.0f;
    static constexpr float kPillarRadius = 0.9f;
    static constexpr float kPillarHeight = 8.0f;
    static constexpr float kRingInnerRadius = 0.9f;
    static constexpr float kRingOuterRadius = 2.6f;
    static constexpr float kRingThickness = 0.5f;
    static constexpr int kRingSlices = 8;
    static constexpr float kBallRadius = 0.45f;
    static constexpr float kBallStartY = 0.5f;
    static constexpr float kCameraY = 0.6f;
    static constexpr float kCameraZ = -8.0f;
};

// Builds the objects of "Home": the services registry and view manager (kept from an earlier
// scene when they live), the level backdrop, the camera, the turning pillar with the ball and
// the home manager that drives them.
void BuildHomeScene(const GameSetup& setup);

}  // namespace brimtol
