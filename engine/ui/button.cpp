#include "engine/ui/button.h"

#include "engine/ui/graphic.h"

namespace engine {

void Button::OnPointerDown() {
    held_ = true;
    inside_ = true;
    ApplyTint();
}

void Button::OnPointerInside(bool inside) {
    inside_ = inside;
    ApplyTint();
}

void Button::OnPointerUp() {
    held_ = false;
    ApplyTint();
}

void Button::OnClick() {
    // By index: a handler may add handlers; none may be copied, which would allocate.
    for (std::size_t i = 0; i < onClick.size(); ++i) {
        if (onClick[i]) {
            onClick[i]();
        }
    }
}

void Button::OnDisable() {
    held_ = false;
    ApplyTint();
    Selectable::OnDisable();
}

void Button::ApplyTint() {
    if (Graphic* graphic = TintTarget()) {
        graphic->SetTint(IsPressed() ? pressedTint : Color::White());
    }
}

}  // namespace engine
