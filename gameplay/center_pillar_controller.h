#pragma once

#include "engine/core/component.h"
#include "records/center_pillar_data.h"

namespace brimtol {

// Turns the center pillar (and every ring parented to it) about the world vertical,
// in phases of random length and speed that alternate direction.
class CenterPillarController : public engine::Component {
  public:
    // Direction sign, flipped at the start of every phase.
    int turn = 1;

    // Called once per level: tosses the first direction and starts turning.
    void OnSetup(CenterPillarData centerPillarData);

    // Seconds left in the current phase and its speed, for tools and tests.
    float TimeLeftInPhase() const { return timeTemp; }
    float RotatingSpeed() const { return rotatingSpeed; }

  private:
    engine::Routine CRRotating(CenterPillarData centerPillarData);

    float timeTemp = 0.0f;
    float rotatingSpeed = 0.0f;
};

}  // namespace brimtol
