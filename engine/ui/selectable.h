#pragma once

#include "engine/core/component.h"

namespace engine {

class Graphic;

// An element the pointer can press and the EventSystem can select: the base of
// Button and InputField. The EventSystem sends it the pointer and selection events
// below; a non-interactable one still takes the pointer's hit but is never
// selected, pressed or clicked.
class Selectable : public Component {
  public:
    bool interactable = true;
    // Tinted while pressed; when unset, the graphic on the same object.
    Graphic* targetGraphic = nullptr;

    // Interactable and active in the hierarchy.
    bool IsInteractable() const;
    Graphic* TintTarget() const;

    virtual void OnPointerDown() {}
    // Each frame while the press that began on it is held: whether the pointer is
    // over it now.
    virtual void OnPointerInside(bool /*inside*/) {}
    virtual void OnPointerUp() {}
    // A press and a release over it, in that order.
    virtual void OnClick() {}
    virtual void OnSelect() {}
    virtual void OnDeselect() {}

    // A hidden element gives up the selection.
    void OnDisable() override;
};

}  // namespace engine
