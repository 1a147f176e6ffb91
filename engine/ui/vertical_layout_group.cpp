/*
 * Walks the children once with a running offset from the top, then sizes the object from where
 * that offset ends.
 */
#include "engine/ui/vertical_layout_group.h"

#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"

namespace engine {

void VerticalLayoutGroup::Arrange() {
    float y = paddingTop;
    int placed = 0;
    const Transform& own = transform();
    for (int i = 0; i < own.ChildCount(); ++i) {
        GameObject& child = own.GetChild(i)->gameObject();
        auto* rect = child.GetComponent<RectTransform>();
        if (!child.activeSelf() || rect == nullptr) {
            continue;
        }
        if (placed > 0) {
            y += spacing;
        }
        rect->anchorMin.y = 1.0f;
        rect->anchorMax.y = 1.0f;
        rect->pivot.y = 1.0f;
        rect->SetAnchoredPosition({rect->anchoredPosition().x, -y});
        y += rect->sizeDelta().y * child.transform().LocalScale().y;
        ++placed;
    }
    auto* self = gameObject().GetComponent<RectTransform>();
    if (fitHeight && self != nullptr) {
        // The part of the height that comes from the anchors, not sizeDelta. With height 300 and
        // sizeDelta 100 it is 200, so a stack of 500 needs a sizeDelta of 300.
        const float anchorsSpan = self->LocalSize().y - self->sizeDelta().y;
        self->SetSizeDelta({self->sizeDelta().x, y + paddingBottom - anchorsSpan});
    }
}

}  // namespace engine
