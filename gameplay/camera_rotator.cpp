/*
 * Scales the yaw step by the frame's delta time, so the turning rate doesn't depend on frame rate.
 */
#include "gameplay/camera_rotator.h"

#include "engine/core/game_object.h"
#include "engine/core/time.h"

namespace brimtol {

void CameraRotator::Update() {
    engine::Transform& t = transform();
    t.SetEulerAngles(t.EulerAngles() + glm::vec3(0.0f, -10.0f, 0.0f) * engine::Time::DeltaTime());
}

}  // namespace brimtol
