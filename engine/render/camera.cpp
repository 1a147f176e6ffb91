/*
 * Provides the camera's matrices and screen projection, and keeps the enabled cameras sorted by
 * creation, so that main() is the earliest created one still enabled.
 */
#include "engine/render/camera.h"

#include <algorithm>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/game_context.h"
#include "engine/core/transform.h"

namespace engine {

namespace {

std::uint64_t nextSerial = 1;

// Enabled cameras, earliest created first.
std::vector<Camera*>& EnabledList() {
    return engine::GameContext::Current().Components<Camera>();
}

}  // namespace

Camera::Camera() : serial_(nextSerial++) {}

Camera* Camera::main() {
    return EnabledList().empty() ? nullptr : EnabledList().front();
}

glm::mat4 Camera::ViewMatrix() const {
    const glm::vec3 eye = transform().Position();
    const glm::quat rotation = transform().Rotation();
    // The camera looks along its local +Z, and lookAtRH turns that into the view space's -Z, which
    // the projection expects.
    const glm::vec3 forward = rotation * glm::vec3(0.0f, 0.0f, 1.0f);
    const glm::vec3 up = rotation * glm::vec3(0.0f, 1.0f, 0.0f);
    return glm::lookAtRH(eye, eye + forward, up);
}

glm::mat4 Camera::ProjectionMatrix(float aspect) const {
    return glm::perspectiveRH_NO(glm::radians(fieldOfViewDegrees), aspect, nearPlane, farPlane);
}

glm::vec3 Camera::WorldToScreenPoint(glm::vec3 world, glm::vec2 viewportSize) const {
    const float aspect = viewportSize.y > 0.0f ? viewportSize.x / viewportSize.y : 1.0f;
    const glm::vec4 clip = ProjectionMatrix(aspect) * ViewMatrix() * glm::vec4(world, 1.0f);
    if (clip.w <= 0.0f) {
        // Behind the camera: project through |w| so x and y stay finite, and say so in z.
        const float w = std::max(-clip.w, 1e-6f);
        return {(clip.x / w * 0.5f + 0.5f) * viewportSize.x,
                (0.5f - clip.y / w * 0.5f) * viewportSize.y, -1.0f};
    }
    const glm::vec3 ndc = glm::vec3(clip) / clip.w;
    // Maps -1..1 to pixels with y flipped, so the origin is at the top left: in an 800x600
    // viewport, ndc (0.5, 0.5) gives (600, 150). Depth runs from 0 at the near plane to 1 at the
    // far plane.
    return {(ndc.x * 0.5f + 0.5f) * viewportSize.x, (0.5f - ndc.y * 0.5f) * viewportSize.y,
            ndc.z * 0.5f + 0.5f};
}

void Camera::OnEnable() {
    auto& cameras = EnabledList();
    // Inserting by serial, not at the end, gives a camera that is disabled and enabled again its
    // old place.
    const auto position =
        std::upper_bound(cameras.begin(), cameras.end(), this,
                         [](const Camera* a, const Camera* b) { return a->serial_ < b->serial_; });
    cameras.insert(position, this);
}

void Camera::OnDisable() {
    auto& cameras = EnabledList();
    const auto found = std::find(cameras.begin(), cameras.end(), this);
    if (found != cameras.end()) {
        cameras.erase(found);
    }
}

}  // namespace engine
