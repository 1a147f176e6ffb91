#pragma once

#include <functional>
#include <vector>

#include "engine/core/color.h"
#include "engine/ui/selectable.h"

namespace engine {

// A clickable element: a press and a release over it run the handlers. Its target
// graphic is tinted by pressedTint while the press is held over it.
class Button : public Selectable {
  public:
    // Bound by the scene setup; run in order on each click. A handler may hide or
    // destroy the button.
    std::vector<std::function<void()>> onClick;
    Color pressedTint{0.8f, 0.8f, 0.8f, 1.0f};

    // A press that began on the button is held and the pointer is over it.
    bool IsPressed() const { return held_ && inside_; }

    void OnPointerDown() override;
    void OnPointerInside(bool inside) override;
    void OnPointerUp() override;
    void OnClick() override;
    void OnDisable() override;

  private:
    void ApplyTint();

    bool held_ = false;
    bool inside_ = false;
};

}  // namespace engine
