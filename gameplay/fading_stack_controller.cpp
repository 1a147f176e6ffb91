/*
 * Runs one fade per StartFade call: the routine blends scale and colour from their starting values
 * to a wide, flat, transparent ring, then switches the object off. Scale is reset at the start of
 * a fade and colour at its end, so a reused ring begins each fade alike.
 */
#include "gameplay/fading_stack_controller.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/wiring.h"

namespace brimtol {

void FadingStackController::CheckWiring(engine::Wiring& wiring) const {
    wiring.Require("render", gameObject().GetComponent<engine::Renderer>());
}

void FadingStackController::StartFade(float scaleFactor, float fadingTime) {
    if (render == nullptr) {
        render = gameObject().GetComponent<engine::Renderer>();
    }
    // Must come before the routine, which reads its starting scale from here; the previous fade
    // left the ring wide and flat.
    transform().SetLocalScale(glm::vec3(1.0f));
    StartCoroutine(CRFading(scaleFactor, fadingTime));
}

engine::Routine FadingStackController::CRFading(float scaleFactor, float fadingTime) {
    const glm::vec3 startScale = transform().LocalScale();
    const glm::vec3 endScale(startScale.x * scaleFactor, 0.0f, startScale.z * scaleFactor);
    // Its own material, so fading this ring changes no other object.
    engine::Material& material = render->material();
    const engine::Color startColor = material.color();
    const engine::Color endColor = startColor.WithAlpha(0.0f);
    float t = 0.0f;
    while (t < fadingTime) {
        t += engine::Time::DeltaTime();
        // With scaleFactor 2.5 and fadingTime 0.5, t 0.25 gives p 0.5: width 1.75, height 0.5,
        // half the alpha. A fadingTime of 0 skips the loop, so it never divides by zero.
        const float p = std::clamp(t / fadingTime, 0.0f, 1.0f);
        transform().SetLocalScale(startScale + (endScale - startScale) * p);
        material.SetColor(startColor + (endColor - startColor) * p);
        co_await engine::WaitFrame{};
    }
    gameObject().SetActive(false);
    // The next fade takes its startColor from this material, so leaving alpha at 0 would make that
    // fade invisible.
    material.SetColor(startColor);
}

}  // namespace brimtol
