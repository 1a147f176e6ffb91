/*
 * Update integrates the ball's vertical speed by hand, carrying it between frames in
 * currentJumpVelocity; the sign of that speed decides whether the ball narrows or widens and
 * whether a bounce is tested. Start passes the active scene's name to the view manager, which
 * shows the matching view, and then has the leaderboard sync.
 */
#include "screens/home_manager.h"

#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/core/wiring.h"
#include "engine/render/mesh_renderer.h"
#include "screens/view_manager.h"
#include "services/leaderboard_manager.h"
#include "services/services_manager.h"

namespace brimtol {

namespace {
constexpr float kPillarTurnDegreesPerSecond = 30.0f;
constexpr float kBounceTolerance = 0.1f;
}  // namespace

void HomeManager::CheckWiring(engine::Wiring& wiring) const {
    wiring.Require("mainCharacterMeshRender", mainCharacterMeshRender);
    wiring.Require("bottomPillarTrans", bottomPillarTrans);
    wiring.RequireInstance("ViewManager", ViewManager::Instance());
    wiring.RequireInstance("ServicesManager", ServicesManager::Instance());
}

void HomeManager::Start() {
    engine::Time::SetTargetFrameRate(60);
    ViewManager::Instance()->OnLoadingSceneDone(engine::SceneManager::ActiveSceneName());
    // The board catches up with the saved progress: the saved level, or the queued replays.
    ServicesManager::Instance()->LeaderboardManager()->SyncSavedProgress();
}

void HomeManager::Update() {
    const float dt = engine::Time::DeltaTime();
    float v = currentJumpVelocity;
    bottomPillarTrans->SetEulerAngles(bottomPillarTrans->EulerAngles() +
                                      glm::vec3(0.0f, kPillarTurnDegreesPerSecond * dt, 0.0f));

    engine::Transform& ball = mainCharacterMeshRender->transform();
    // Moves by the speed from before this frame's change plus half the acceleration term. With 20
    // up and -60 pulling, a bounce peaks about 3.3 units up after a third of a second.
    ball.SetPosition(ball.Position() +
                     glm::vec3(0.0f, v * dt + fallingSpeed * dt * dt * 0.5f, 0.0f));
    // A speed below the limit is reset to it, so it never stays there past one frame.
    v = v < fallingSpeed ? fallingSpeed : v + fallingSpeed * dt;
    currentJumpVelocity = v;

    glm::vec3 scale = ball.LocalScale();
    if (v < 0.0f) {
        // The limit is tested before the step, so x can pass it for one frame: at dt 0.02, 0.86
        // becomes 0.82, then 0.85.
        scale.x = scale.x > minScale ? scale.x - scalingFactor * dt : minScale;
        const float halfHeight = mainCharacterMeshRender->WorldBounds().extents.y;
        const glm::vec3 bottom = ball.Position() + glm::vec3(0.0f, -1.0f, 0.0f) * halfHeight;
        // Reached only while falling, so a ball just launched is not launched again. A bottom
        // already below the top passes too, which catches long frames.
        if (bottom.y - bottomPillarTrans->Position().y <= kBounceTolerance) {
            currentJumpVelocity = jumpVelocity;
        }
    } else {
        scale.x = scale.x < maxScale ? scale.x + scalingFactor * dt : maxScale;
    }
    ball.SetLocalScale(scale);
}

}  // namespace brimtol
