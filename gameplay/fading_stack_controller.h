#pragma once

#include "engine/core/component.h"
#include "engine/render/renderer.h"

namespace brimtol {

// The ring that widens, flattens and fades where an immortal ball smashes a ring.
class FadingStackController : public engine::Component {
  public:
    void StartFade(float scaleFactor, float fadingTime);

  private:
    engine::Routine CRFading(float scaleFactor, float fadingTime);

    engine::Renderer* render = nullptr;
};

}  // namespace brimtol
