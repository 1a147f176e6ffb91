#pragma once

#include <glm/gtc/quaternion.hpp>

#include "engine/core/object_ref.h"

namespace brimtol {

class IngameManager;

// What the summary tells of the attempt in play, measured frame by frame: how long it was
// played, the deadly share of its tower's parts and how fast the pillar really turned.
class AttemptMeter {
  public:
    // After each frame with the scene's manager (or none): an attempt counts from the frame in
    // which it is first seen playing to the frame in which it ends, both included; a new
    // manager playing starts a new attempt.
    void AfterFrame(IngameManager* manager, float dt);

    double Seconds() const { return seconds_; }
    // Deadly parts of all the parts of the tower's rings, 0 to 1 (0 for no ring).
    double DeadlyShare() const { return deadlyShare_; }
    // Degrees per second over the time played (0 before any).
    double TurnSpeed() const { return seconds_ > 0.0 ? turned_ / seconds_ : 0.0; }

  private:
    void Begin(IngameManager& manager);

    engine::Ref<IngameManager> attempt_;
    bool over_ = false;
    double seconds_ = 0.0;
    double deadlyShare_ = 0.0;
    double turned_ = 0.0;
    glm::quat pillarRotation_{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace brimtol
