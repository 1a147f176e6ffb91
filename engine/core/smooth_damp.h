#pragma once

#include <glm/glm.hpp>

namespace engine {

// One critically damped step from `current` towards `target`, with no speed limit.
// `velocity` is carried between calls. A step that would pass the target lands on it
// and zeroes `velocity`. A smoothTime below 1e-4 s is treated as 1e-4 s.
glm::vec3 SmoothDamp(glm::vec3 current, glm::vec3 target, glm::vec3& velocity, float smoothTime,
                     float deltaTime);

}  // namespace engine
