#pragma once

#include <glm/glm.hpp>

#include "engine/core/component.h"

namespace brimtol {

// Eases the game camera down the tower to keep its starting height above the ring
// the ball last landed on. It never moves up, and follows only a living ball.
class CameraController : public engine::Component {
  public:
    float smoothTime = 0.2f;

    static CameraController* Instance();

    void Awake() override;
    void Start() override;
    // After the ball's Update, so the camera follows this frame's landing.
    void LateUpdate() override;
    void CheckWiring(engine::Wiring& wiring) const override;

  private:
    glm::vec3 velocity{0.0f};
    float originalDistance = 0.0f;
};

}  // namespace brimtol
