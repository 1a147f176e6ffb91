#pragma once

#include "engine/core/component.h"
#include "engine/render/renderer.h"

namespace brimtol {

// The ring that widens, flattens and fades where an immortal ball smashes a ring.
class FadingStackController : public engine::Component {
  public:
    void StartFade(float scaleFactor, float fadingTime);
    void CheckWiring(engine::Wiring& wiring) const override;

  private:
    engine::Routine CRFading(float scaleFactor, float fadingTime);

    // Not set by the builder: the renderer of its own object, found on the first StartFade.
    engine::Renderer* render = nullptr;
};

}  // namespace brimtol
