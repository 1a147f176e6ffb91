#pragma once

#include "content/game_setup.h"
#include "engine/core/color.h"

namespace brimtol {

// Scene layout of "Ingame": where the tower, ball and camera stand, and the pillar's colour.
// Shared with the tools that reason about the scene (the bot, the renderer's checks).
struct IngameLayout {
    static constexpr float kRingInnerRadius = 0.85f;
    static constexpr float kRingOuterRadius = 2.7f;
    static constexpr float kRingThickness = 0.5f;
    static constexpr float kPillarRadius = 0.8f;
    static constexpr float kTowerZ = 4.0f;
    static constexpr float kBallRadius = 0.3f;
    // The ball bounces midway across the rings, on the side facing the camera.
    static constexpr float kBallZ = kTowerZ - 0.5f * (kRingInnerRadius + kRingOuterRadius);
    static constexpr float kBallStartY = 0.5f;
    // Puts the bottom pillar's top where the ring after the last would have its top.
    static constexpr float kPillarY = 2.25f;
    // Dark, so every level's ball stands out against what is behind it while it bounces.
    static constexpr engine::Color kPillarColor{0.169f, 0.184f, 0.271f, 1.0f};
};

// Builds the objects of "Ingame": pillar and bottom pillar, the ring pool with one
// template per ring kind, the ball with its trail and effects, the camera, the effect
// manager, the completion effects and the in-game manager.
void BuildIngameScene(const GameSetup& setup);

}  // namespace brimtol
