/*
 * Tints a splash sprite at a random opacity, then a coroutine fades it to clear and switches its
 * object off. The colour has to be set before the coroutine starts, because the fade takes the
 * sprite's current colour as its starting point.
 */
#include "gameplay/splashes_texture_controller.h"

#include <algorithm>

#include "engine/core/effect_random.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/wiring.h"

namespace brimtol {

void SplashesTextureController::CheckWiring(engine::Wiring& wiring) const {
    wiring.Require("spRender", spRender);
}

void SplashesTextureController::FadeOut(engine::Color color) {
    spRender->SetColor(color.WithAlpha(engine::EffectRandom::Range(0.4f, 0.8f)));
    StartCoroutine(FadingOut());
}

engine::Routine SplashesTextureController::FadingOut() {
    const float fadingTime = engine::EffectRandom::Range(1.0f, 3.0f);
    const engine::Color startColor = spRender->color();
    const engine::Color endColor = startColor.WithAlpha(0.0f);
    float t = 0.0f;
    while (t < fadingTime) {
        t += engine::Time::DeltaTime();
        // The clamp matters on the last step: with a fadingTime of 2.0, t may go from 1.99 to
        // 2.01, and the ratio stays at 1 so alpha ends at 0, not below it.
        spRender->SetColor(startColor +
                           (endColor - startColor) * std::clamp(t / fadingTime, 0.0f, 1.0f));
        co_await engine::WaitFrame{};
    }
    gameObject().SetActive(false);
}

}  // namespace brimtol
