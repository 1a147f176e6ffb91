#pragma once

#include "engine/core/component.h"

namespace engine {

class RectTransform;

// A vertical list seen through the rectangle of its object (the viewport): the
// content, usually a child anchored at the viewport's top, moves up and down and is
// kept so that it never leaves a gap at the viewport's top, nor at its bottom when it
// is taller than the viewport. Graphics below it are clipped to the viewport.
class ScrollRect : public Component {
  public:
    // The rows' parent; scrolled by moving its anchoredPosition.y.
    RectTransform* content = nullptr;
    // Canvas units moved per wheel step.
    float scrollSensitivity = 120.0f;
    bool clipContent = true;

    // The pointer dragged by `canvasDeltaY` (up is positive): the content follows it.
    void OnDrag(float canvasDeltaY);
    // Wheel steps, positive away from the user: the content moves down, back towards
    // its first rows.
    void OnScroll(float wheelSteps);
    // Brings the content back within its limits (after rows were added or removed).
    void Clamp();

    // After layout groups, so the limits see this frame's rows.
    int ExecutionOrder() const override { return 1001; }
    void LateUpdate() override { Clamp(); }

  private:
    void MoveContent(float canvasDeltaY);
};

}  // namespace engine
