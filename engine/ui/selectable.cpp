/*
 * Decides whether an element can be used and which graphic takes its tint, and clears the
 * selection on disable so that the EventSystem does not keep a disabled element selected.
 */
#include "engine/ui/selectable.h"

#include "engine/core/game_object.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"

namespace engine {

bool Selectable::IsInteractable() const {
    return interactable && !IsDestroyed() && gameObject().activeInHierarchy();
}

Graphic* Selectable::TintTarget() const {
    return targetGraphic != nullptr ? targetGraphic : gameObject().GetComponent<Graphic>();
}

void Selectable::OnDisable() {
    EventSystem& events = EventSystem::Current();
    if (events.currentSelected() == this) {
        events.SetSelected(nullptr);
    }
}

}  // namespace engine
