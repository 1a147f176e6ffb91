#pragma once

#include "engine/core/component.h"

namespace brimtol {

// Turns its object about the vertical axis at 10 degrees per second, decreasing yaw.
class CameraRotator : public engine::Component {
  public:
    void Update() override;
};

}  // namespace brimtol
