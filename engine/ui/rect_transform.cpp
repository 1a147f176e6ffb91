/*
 * Resolves anchored rectangles into canvas coordinates. ComputeFrame recurses up through
 * ParentRect to RootFrame, then places each element in its parent's frame on the way back;
 * CanvasRect, LocalSize and the scale getters read the result. Nothing is cached, so a changed
 * anchor, scale or parent shows in the next call, at the cost of a walk up the hierarchy each
 * time.
 */
#include "engine/ui/rect_transform.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"

namespace engine {

bool RectTransform::Rect::Contains(glm::vec2 p) const {
    if (size.x <= 0.0f || size.y <= 0.0f) {
        return false;
    }
    const glm::vec2 max = Max();
    return p.x >= min.x && p.y >= min.y && p.x <= max.x && p.y <= max.y;
}

RectTransform::Rect RectTransform::Rect::Intersect(const Rect& other) const {
    const glm::vec2 low = glm::max(min, other.min);
    const glm::vec2 high = glm::min(Max(), other.Max());
    // For spans 0 to 10 and 20 to 30, low is 20 and high is 10; the clamp turns -10 into size 0.
    return {low, glm::max(high - low, glm::vec2(0.0f))};
}

RectTransform* RectTransform::ParentRect() const {
    for (Transform* t = transform().Parent(); t != nullptr; t = t->Parent()) {
        // Checked before the RectTransform, so a canvas's direct children count as roots even if
        // the canvas has a RectTransform of its own.
        if (t->gameObject().GetComponent<Canvas>() != nullptr) {
            return nullptr;
        }
        if (auto* rect = t->gameObject().GetComponent<RectTransform>()) {
            return rect;
        }
    }
    return nullptr;
}

Canvas* RectTransform::GetCanvas() const {
    if (Canvas* own = gameObject().GetComponentInParent<Canvas>()) {
        return own;
    }
    return Canvas::main();
}

RectTransform::Frame RectTransform::RootFrame() const {
    // The canvas's own rectangle is the whole canvas; its children's anchors refer
    // to the safe area unless they opt out.
    const Canvas* canvas = GetCanvas();
    if (canvas == nullptr) {
        // With no canvas at all, layout falls back to a 1080x1920 area centred on the origin.
        return {glm::vec2(0.0f), glm::vec2(1.0f), glm::vec2(1080.0f, 1920.0f)};
    }
    const bool isCanvas = gameObject().GetComponent<Canvas>() != nullptr;
    const Rect area = isCanvas || ignoreSafeArea ? canvas->FullRect() : canvas->SafeArea();
    // The frame sits at the area's centre, which is why ComputeFrame and CanvasRect use a pivot of
    // 0.5 for it.
    return {area.Center(), glm::vec2(1.0f), area.size};
}

RectTransform::Frame RectTransform::ComputeFrame() const {
    if (gameObject().GetComponent<Canvas>() != nullptr) {
        return RootFrame();
    }
    // Positions below are in the parent's own units, relative to its pivot.
    Frame parent;
    glm::vec2 parentMin;
    if (const RectTransform* parentRect = ParentRect()) {
        parent = parentRect->ComputeFrame();
        parentMin = -parentRect->pivot * parent.size;
    } else {
        parent = RootFrame();
        parentMin = -0.5f * parent.size;
    }
    // For a parent 200 wide with pivot 0.5, parentMin is -100; anchors 0 and 1 then give -100 and
    // 100, and a sizeDelta of -20 makes the element 180 wide.
    const glm::vec2 anchorLow = parentMin + anchorMin * parent.size;
    const glm::vec2 anchorHigh = parentMin + anchorMax * parent.size;
    const glm::vec2 pivotInParent =
        anchorLow + (anchorHigh - anchorLow) * pivot + anchoredPosition_;
    const glm::vec3 scale = transform().LocalScale();
    Frame frame;
    // Uses the parent's scale only, so the element's own scale leaves its pivot in place.
    frame.pivotInCanvas = parent.pivotInCanvas + parent.scale * pivotInParent;
    frame.scale = parent.scale * glm::vec2(scale.x, scale.y);
    frame.size = anchorHigh - anchorLow + sizeDelta_;
    return frame;
}

RectTransform::Rect RectTransform::CanvasRect() const {
    const Frame frame = ComputeFrame();
    const bool isCanvas = gameObject().GetComponent<Canvas>() != nullptr;
    const glm::vec2 ownPivot = isCanvas ? glm::vec2(0.5f) : pivot;
    const glm::vec2 a = frame.pivotInCanvas - frame.scale * ownPivot * frame.size;
    const glm::vec2 b = a + frame.scale * frame.size;
    // A negative scale puts b below a: a = 50 and b = -50 become min -50 and size 100.
    return {glm::min(a, b), glm::abs(b - a)};
}

glm::vec2 RectTransform::LocalSize() const {
    return ComputeFrame().size;
}

glm::vec2 RectTransform::CanvasScale() const {
    return ComputeFrame().scale;
}

glm::vec2 RectTransform::ParentCanvasScale() const {
    const RectTransform* parentRect = ParentRect();
    return parentRect != nullptr ? parentRect->CanvasScale() : glm::vec2(1.0f);
}

}  // namespace engine
