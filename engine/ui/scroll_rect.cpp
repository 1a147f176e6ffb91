/*
 * Moves the content by a drag or wheel delta without checking limits, then has Clamp() measure the
 * overshoot in canvas space and undo it with a second move.
 */
#include "engine/ui/scroll_rect.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"

namespace engine {

void ScrollRect::OnDrag(float canvasDeltaY) {
    MoveContent(canvasDeltaY);
    Clamp();
}

void ScrollRect::OnScroll(float wheelSteps) {
    MoveContent(-wheelSteps * scrollSensitivity);
    Clamp();
}

void ScrollRect::Clamp() {
    const RectTransform* viewport = gameObject().GetComponent<RectTransform>();
    if (content == nullptr || viewport == nullptr) {
        return;
    }
    const RectTransform::Rect view = viewport->CanvasRect();
    const RectTransform::Rect rows = content->CanvasRect();
    // How far the content's top stands above the viewport's top: 0 shows the first
    // rows, the overflow shows the last ones.
    const float raised = rows.Max().y - view.Max().y;
    // Rows of 900 in a view of 600 may be raised by 0 to 300, so 350 is moved by -50. Shorter rows
    // get an overflow of 0 and stay pinned to the top.
    const float overflow = std::max(0.0f, rows.size.y - view.size.y);
    const float allowed = std::clamp(raised, 0.0f, overflow);
    if (allowed != raised) {
        MoveContent(allowed - raised);
    }
}

void ScrollRect::MoveContent(float canvasDeltaY) {
    if (content == nullptr) {
        return;
    }
    const float unitsPerLocal = content->ParentCanvasScale().y;
    if (unitsPerLocal == 0.0f) {
        return;
    }
    const glm::vec2 position = content->anchoredPosition();
    // The delta is in canvas units, the position in the parent's: at a parent scale of 2, 10
    // becomes 5.
    content->SetAnchoredPosition({position.x, position.y + canvasDeltaY / unitsPerLocal});
}

}  // namespace engine
