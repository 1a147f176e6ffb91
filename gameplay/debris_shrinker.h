#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"

namespace brimtol {

class StackController;

// Shrinks the slices of a shattered ring to nothing while they fly, so the debris clears the
// view around and below the ball; every slice gets its scale back when the ring is switched
// off. Sits on the ring's object, beside its StackController.
class DebrisShrinker : public engine::Component {
  public:
    // Seconds from the shattering until the slices have vanished.
    float shrinkTime = 0.4f;

    void Awake() override;
    void Update() override;
    void OnDisable() override;

  private:
    void ScaleParts(float factor);

    StackController* ring = nullptr;
    std::vector<glm::vec3> originalScales;
    float age = 0.0f;
};

}  // namespace brimtol
