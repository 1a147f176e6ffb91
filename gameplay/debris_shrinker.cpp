/*
 * Records each slice's local scale in Awake, multiplies it by a falling factor while the ring
 * reports itself shattered, and puts it back in OnDisable. Resetting age there lets the same ring
 * shrink again from full size after its next break.
 */
#include "gameplay/debris_shrinker.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "gameplay/stack_controller.h"
#include "gameplay/stack_part_controller.h"

namespace brimtol {

void DebrisShrinker::Awake() {
    ring = gameObject().GetComponent<StackController>();
    if (ring != nullptr) {
        for (const StackPartController* part : ring->stackPartControls) {
            originalScales.push_back(part->transform().LocalScale());
        }
    }
}

void DebrisShrinker::Update() {
    if (ring == nullptr || !ring->IsShattered()) {
        return;
    }
    age += engine::Time::DeltaTime();
    // Quick at first: a tenth of a second after the break a slice is little over half its size.
    const float left = shrinkTime > 0.0f ? std::clamp(1.0f - age / shrinkTime, 0.0f, 1.0f) : 0.0f;
    // With shrinkTime 0.4 and age 0.2, left is 0.5 and the slices have a quarter of their scale.
    ScaleParts(left * left);
}

void DebrisShrinker::OnDisable() {
    // An age above 0 means Update got past its null check, so ring can be used here.
    if (age > 0.0f) {
        ScaleParts(1.0f);
        age = 0.0f;
    }
}

void DebrisShrinker::ScaleParts(float factor) {
    const std::size_t count = std::min(ring->stackPartControls.size(), originalScales.size());
    for (std::size_t i = 0; i < count; ++i) {
        ring->stackPartControls[i]->transform().SetLocalScale(originalScales[i] * factor);
    }
}

}  // namespace brimtol
