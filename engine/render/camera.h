#pragma once

#include <cstdint>

#include <glm/glm.hpp>

#include "engine/core/color.h"
#include "engine/core/component.h"

namespace engine {

// A perspective view from its object. The camera looks along its transform's local
// +z (forward) with local +y up; the world is right-handed, so its local -x is the
// right of the picture. A camera at (0, 5, -10) with no rotation looks towards +z.
class Camera : public Component {
  public:
    // Vertical field of view.
    float fieldOfViewDegrees = 60;
    float nearPlane = 0.1f;
    float farPlane = 200;
    Color clearColor = Color::Black();

    Camera();
    // The earliest created of the cameras whose objects are active; nullptr if none.
    static Camera* main();

    // World to view space, where the camera looks down -z (OpenGL's convention).
    glm::mat4 ViewMatrix() const;
    // View to OpenGL clip space (depth -1..1) for a viewport of width / height `aspect`.
    glm::mat4 ProjectionMatrix(float aspect) const;
    // World point to pixel (origin top left, y down) in a viewport of `viewportSize`;
    // z is the depth, 0 at the near plane and 1 at the far one, below 0 behind.
    glm::vec3 WorldToScreenPoint(glm::vec3 world, glm::vec2 viewportSize) const;

    void OnEnable() override;
    void OnDisable() override;

  private:
    std::uint64_t serial_;
};

}  // namespace engine
