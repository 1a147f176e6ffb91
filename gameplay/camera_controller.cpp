/*
 * Start measures how far the camera sits above the ball, and LateUpdate then eases the camera
 * toward that same height above the ball's TargetY whenever the gap has grown larger. Both reach
 * the ball through PlayerController's instance, which must exist before Start. The damping speed
 * is kept between frames in velocity.
 */
#include "gameplay/camera_controller.h"

#include "engine/core/game_object.h"
#include "engine/core/single_instance.h"
#include "engine/core/smooth_damp.h"
#include "engine/core/time.h"
#include "engine/core/wiring.h"
#include "gameplay/player_controller.h"

namespace brimtol {

CameraController* CameraController::Instance() {
    return engine::SingleInstance<CameraController>::Get();
}

void CameraController::Awake() {
    engine::SingleInstance<CameraController>::Replace(this);
}

void CameraController::CheckWiring(engine::Wiring& wiring) const {
    wiring.RequireInstance("PlayerController", PlayerController::Instance());
}

void CameraController::Start() {
    originalDistance =
        transform().Position().y - PlayerController::Instance()->transform().Position().y;
}

void CameraController::LateUpdate() {
    const PlayerController* ball = PlayerController::Instance();
    if (ball->PlayerState() != PlayerState::Player_Living) {
        return;
    }
    const glm::vec3 position = transform().Position();
    const float d = position.y - ball->TargetY();
    // With originalDistance 5 and TargetY -3, a camera at y 4 has a gap of 7 and heads for y 2.
    if (d > originalDistance) {
        const glm::vec3 target(position.x, ball->TargetY() + originalDistance, position.z);
        transform().SetPosition(
            engine::SmoothDamp(position, target, velocity, smoothTime, engine::Time::DeltaTime()));
    }
}

}  // namespace brimtol
