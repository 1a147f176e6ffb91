#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/object_ref.h"
#include "engine/input/keyboard.h"
#include "engine/ui/ui_draw_list.h"

namespace engine {

class Graphic;
class InputField;
class Runtime;
class ScrollRect;
class Selectable;

// Routes the pointer and the keyboard to the UI. A press selects the interactable
// Selectable under the pointer (the nearest one on or above the topmost hit
// graphic), or clears the selection when there is none; a release over the element
// the press began on clicks it. A press anywhere in a ScrollRect's viewport drags
// its rows once the pointer has moved kDragThreshold up or down; from then on the
// press clicks nothing. Wheel steps scroll the list under the pointer. Keyboard
// input goes to the selected InputField.
class EventSystem {
  public:
    // Canvas units a press in a list moves vertically before it becomes a drag; a
    // shakier tap still clicks.
    static constexpr float kDragThreshold = 16.0f;

    // The current context's; each context has one.
    static EventSystem& Current();

    EventSystem();

    Selectable* currentSelected() const { return selected_.Get(); }
    // Sends OnDeselect to the old selection and OnSelect to the new one.
    void SetSelected(Selectable* selectable);

    // Once per frame after input is sampled: the pointer from engine::Input (window
    // pixels) on the main canvas, then the queued wheel steps and keyboard events.
    void ProcessPointer();

    // Keyboard and wheel events, delivered at the next ProcessPointer; keyboard
    // events go to a selected InputField, if any. ProcessPointer also drains the
    // platform's KeyboardQueue, after these.
    void QueueText(std::string_view utf8);
    void QueueBackspace();
    void QueuePaste(std::string_view utf8);
    void QueueScroll(float wheelSteps);

    // The interactable Selectable that would take a press at this canvas point, or
    // nullptr (nothing there, or a graphic that is no part of one on top).
    Selectable* Hit(glm::vec2 canvasPoint) const;
    // The topmost raycast-target graphic at this canvas point over every active
    // canvas; nullptr when nothing, or a list's bare viewport, is on top.
    Graphic* HitGraphic(glm::vec2 canvasPoint) const;
    // The list a press or wheel step at this canvas point would scroll, or nullptr.
    ScrollRect* HitScroll(glm::vec2 canvasPoint) const;

    // Forgets the selection, the press and queued events.
    void Reset();

  private:
    using KeyKind = KeyboardEvent::Kind;
    struct KeyEvent {
        KeyKind kind = KeyKind::Text;
        std::size_t offset = 0;
        std::size_t length = 0;
    };

    UiDrawList::Hit HitAt(glm::vec2 canvasPoint) const;
    void Press(glm::vec2 point);
    void Track(glm::vec2 point);
    void Release(glm::vec2 point);
    void Scroll(glm::vec2 point);
    void DeliverKeys();
    static void Deliver(InputField* field, KeyKind kind, std::string_view utf8);
    void QueueKey(KeyKind kind, std::string_view utf8);

    Ref<Selectable> selected_;
    Ref<Selectable> pressed_;
    // The list under the press, and whether the press has become its drag.
    Ref<ScrollRect> dragged_;
    bool dragging_ = false;
    // Where the press began until it drags, then where the drag was last seen.
    glm::vec2 lastPoint_{0.0f};
    std::vector<KeyEvent> keys_;
    std::string keyText_;
    float scrollSteps_ = 0.0f;
    mutable UiDrawList drawList_;
};

}  // namespace engine
