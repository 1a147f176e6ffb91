/*
 * Reaches the transform through the owner and hands routines to the current runtime under this
 * component's identity.
 */
#include "engine/core/component.h"

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"

namespace engine {

Transform& Component::transform() const {
    return owner_->transform();
}

void Component::StartCoroutine(Routine routine) {
    // owner_ is null until GameObject::Attach sets it, so a component's constructor must not start
    // routines.
    if (destroyed_ || !owner_->activeInHierarchy()) {
        return;  // the routine's frame is destroyed unrun with `routine`
    }
    Runtime& runtime = Runtime::Current();
    runtime.Routines().Start(*this, std::move(routine), runtime.Clock());
}

void Component::StopAllCoroutines() {
    Runtime::Current().Routines().KillOwnedBy(*this);
}

}  // namespace engine
