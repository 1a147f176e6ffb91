/*
 * Turns pointer state, wheel steps and queued keys into calls on the UI elements they concern.
 * ProcessPointer handles press, movement, release and wheel in that order, then delivers keys, so
 * a press that selects a field directs the same frame's typing to it. Pointer targets come from
 * HitAt, while keys go to the selected element if it is an input field. A press stays tied to its
 * element until release, or until a vertical drag takes it over.
 */
#include "engine/ui/event_system.h"

#include <cmath>
#include <utility>

#include "engine/core/game_context.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/input/keyboard.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"

namespace engine {

namespace {

Selectable* InteractableFor(const Graphic* hit) {
    if (hit == nullptr) {
        return nullptr;
    }
    // A hit on a label resolves to the button above it. If the Selectable found is not
    // interactable the result is null; the search does not go on to one further up.
    Selectable* selectable = hit->gameObject().GetComponentInParent<Selectable>();
    return selectable != nullptr && selectable->IsInteractable() ? selectable : nullptr;
}

}  // namespace

EventSystem::EventSystem() {
    keys_.reserve(64);
    keyText_.reserve(256);
}

EventSystem& EventSystem::Current() {
    return GameContext::Current().events();
}

// Null clears the selection. selected_ changes before either callback, so OnDeselect and OnSelect
// already see the new selection, and selecting the same element again calls neither.
void EventSystem::SetSelected(Selectable* selectable) {
    Selectable* old = selected_.Get();
    if (old == selectable) {
        return;
    }
    selected_ = selectable;
    if (old != nullptr) {
        old->OnDeselect();
    }
    if (selectable != nullptr) {
        selectable->OnSelect();
    }
}

void EventSystem::ProcessPointer() {
    if (const Canvas* canvas = Canvas::main()) {
        const glm::vec2 point = canvas->ScreenToCanvas(Input::PointerPosition());
        if (Input::GetMouseButtonDown(0)) {
            Press(point);
        }
        // The release frame is tracked too, so the last movement can still become a drag and
        // cancel the click before Release runs.
        if (Input::GetMouseButton(0) || Input::GetMouseButtonUp(0)) {
            Track(point);
        }
        if (Input::GetMouseButtonUp(0)) {
            Release(point);
        }
        if (scrollSteps_ != 0.0f) {
            Scroll(point);
        }
    }
    // Cleared even without a canvas, so old wheel steps do not scroll something later.
    scrollSteps_ = 0.0f;
    DeliverKeys();
}

void EventSystem::Press(glm::vec2 point) {
    const UiDrawList::Hit hit = HitAt(point);
    Selectable* target = InteractableFor(hit.graphic);
    // A press on nothing interactable passes null and so deselects the current element.
    SetSelected(target);
    pressed_ = target;
    if (target != nullptr) {
        target->OnPointerDown();
    }
    dragged_ = hit.scroll;
    dragging_ = false;
    // Stays at the press point until a drag begins, so small movements add up towards the
    // threshold and the first OnDrag carries the whole distance.
    lastPoint_ = point;
}

void EventSystem::Track(glm::vec2 point) {
    ScrollRect* scroll = dragged_.Get();
    if (scroll != nullptr && !dragging_ && std::abs(point.y - lastPoint_.y) > kDragThreshold) {
        // A drag, not a tap: the press lets go of what it was on, without a click.
        dragging_ = true;
        if (Selectable* pressed = pressed_.Get()) {
            // With pressed_ empty, the later Release returns before it can click.
            pressed_ = nullptr;
            pressed->OnPointerUp();
        }
    }
    if (dragging_) {
        if (scroll != nullptr && point.y != lastPoint_.y) {
            scroll->OnDrag(point.y - lastPoint_.y);
        }
        lastPoint_ = point;
    }
    if (Selectable* pressed = pressed_.Get()) {
        pressed->OnPointerInside(Hit(point) == pressed);
    }
}

void EventSystem::Release(glm::vec2 point) {
    Selectable* pressed = pressed_.Get();
    // All press state is cleared before the callbacks below, so a handler that calls back into
    // this class finds no press in progress.
    pressed_ = nullptr;
    dragged_ = nullptr;
    dragging_ = false;
    if (pressed == nullptr) {
        return;
    }
    const bool over = Hit(point) == pressed;
    pressed->OnPointerUp();
    // Checked again because the element may have stopped being interactable since the press, or in
    // OnPointerUp itself.
    if (over && pressed->IsInteractable()) {
        pressed->OnClick();
    }
}

void EventSystem::Scroll(glm::vec2 point) {
    if (ScrollRect* scroll = HitScroll(point)) {
        scroll->OnScroll(scrollSteps_);
    }
}

void EventSystem::QueueText(std::string_view utf8) {
    QueueKey(KeyKind::Text, utf8);
}

void EventSystem::QueueBackspace() {
    QueueKey(KeyKind::Backspace, {});
}

void EventSystem::QueuePaste(std::string_view utf8) {
    QueueKey(KeyKind::Paste, utf8);
}

void EventSystem::QueueScroll(float wheelSteps) {
    scrollSteps_ += wheelSteps;
}

void EventSystem::QueueKey(KeyKind kind, std::string_view utf8) {
    // Stores an offset, not a view, because appending may move keyText_'s buffer. The offset must
    // be read before the append: "ab" then "c" gives offsets 0 and 2.
    keys_.push_back({kind, keyText_.size(), utf8.size()});
    keyText_.append(utf8);
}

void EventSystem::DeliverKeys() {
    // The field is picked once for the whole batch, so a handler that changes the selection does
    // not redirect the remaining keys. Keys queued here go before those from KeyboardQueue.
    auto* field = dynamic_cast<InputField*>(selected_.Get());
    if (field == nullptr || !field->IsInteractable()) {
        field = nullptr;
    }
    const std::string_view text = keyText_;
    for (const KeyEvent& key : keys_) {
        Deliver(field, key.kind, text.substr(key.offset, key.length));
    }
    keys_.clear();
    keyText_.clear();
    // The platform's queue is emptied either way, so keys typed while no field
    // listens do not reach the next one selected.
    KeyboardQueue::Drain(
        [field](const KeyboardEvent& event) { Deliver(field, event.kind, event.text); });
}

void EventSystem::Deliver(InputField* field, KeyKind kind, std::string_view utf8) {
    // Checked per event: Enter may run handlers that hide the field.
    if (field == nullptr || !field->IsInteractable()) {
        return;
    }
    switch (kind) {
        case KeyKind::Text:
            field->OnTextInput(utf8);
            break;
        case KeyKind::Backspace:
            field->OnBackspace();
            break;
        case KeyKind::Paste:
            field->OnPaste(utf8);
            break;
        case KeyKind::Submit:
            field->OnSubmit();
            break;
        case KeyKind::CaretLeft:
            field->MoveCaret(InputField::CaretMove::Left);
            break;
        case KeyKind::CaretRight:
            field->MoveCaret(InputField::CaretMove::Right);
            break;
        case KeyKind::CaretHome:
            field->MoveCaret(InputField::CaretMove::Home);
            break;
        case KeyKind::CaretEnd:
            field->MoveCaret(InputField::CaretMove::End);
            break;
    }
}

Selectable* EventSystem::Hit(glm::vec2 canvasPoint) const {
    return InteractableFor(HitAt(canvasPoint).graphic);
}

Graphic* EventSystem::HitGraphic(glm::vec2 canvasPoint) const {
    return HitAt(canvasPoint).graphic;
}

ScrollRect* EventSystem::HitScroll(glm::vec2 canvasPoint) const {
    return HitAt(canvasPoint).scroll;
}

UiDrawList::Hit EventSystem::HitAt(glm::vec2 canvasPoint) const {
    const auto& canvases = Canvas::ActiveCanvases();
    // Walks backwards because later canvases are drawn on top. The first one with a graphic or
    // scroll area under the point ends the search, so even a graphic that is not interactable
    // blocks the canvases below.
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        drawList_.Collect(**it);
        const UiDrawList::Hit hit = drawList_.TopmostHit(canvasPoint);
        if (hit.graphic != nullptr || hit.scroll != nullptr) {
            return hit;
        }
    }
    return {};
}

// Forgets the selection and the press without calling OnDeselect or OnPointerUp, and discards
// undelivered input.
void EventSystem::Reset() {
    selected_ = nullptr;
    pressed_ = nullptr;
    dragged_ = nullptr;
    dragging_ = false;
    keys_.clear();
    keyText_.clear();
    scrollSteps_ = 0.0f;
}

}  // namespace engine
