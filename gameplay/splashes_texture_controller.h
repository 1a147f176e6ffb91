#pragma once

#include "engine/core/color.h"
#include "engine/core/component.h"
#include "engine/render/sprite_renderer.h"

namespace brimtol {

// The colour splash a bounce leaves on a ring; it fades out over one to three seconds.
class SplashesTextureController : public engine::Component {
  public:
    engine::SpriteRenderer* spRender = nullptr;

    void FadeOut(engine::Color color);
    void CheckWiring(engine::Wiring& wiring) const override;

  private:
    engine::Routine FadingOut();
};

}  // namespace brimtol
