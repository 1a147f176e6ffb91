#pragma once

#include <glm/glm.hpp>

#include "engine/core/component.h"

namespace engine {

class Canvas;

// The rectangle of a UI element, placed like the anchored rectangles of common
// engines: anchors are fractions of the parent's rectangle (for a root element, the
// canvas's safe area), the pivot is a fraction of the element's own rectangle, and
// the anchored position is the pivot's offset from the anchors' reference point.
// The object's Transform local scale (x, y) scales the element about its pivot;
// its local position and rotation are not used. An ancestor without a
// RectTransform passes its parent's rectangle through unchanged.
class RectTransform : public Component {
  public:
    // A rectangle in canvas units, y up: its lower-left corner and its size.
    struct Rect {
        glm::vec2 min{0.0f};
        glm::vec2 size{0.0f};

        glm::vec2 Max() const { return min + size; }
        glm::vec2 Center() const { return min + size * 0.5f; }
        // Inclusive of the edges; an empty rectangle contains nothing.
        bool Contains(glm::vec2 p) const;
        // The overlap of two rectangles (size 0 when they do not overlap).
        Rect Intersect(const Rect& other) const;
    };

    glm::vec2 anchorMin{0.5f};
    glm::vec2 anchorMax{0.5f};
    glm::vec2 pivot{0.5f};
    // A root element whose anchors refer to the whole canvas instead of its safe
    // area (a full-screen backdrop).
    bool ignoreSafeArea = false;

    glm::vec2 anchoredPosition() const { return anchoredPosition_; }
    void SetAnchoredPosition(glm::vec2 position) { anchoredPosition_ = position; }
    // The size beyond the span of the anchors (the whole size when they coincide).
    glm::vec2 sizeDelta() const { return sizeDelta_; }
    void SetSizeDelta(glm::vec2 size) { sizeDelta_ = size; }

    // The rectangle in canvas coordinates, after the parents' rectangles and the
    // scales of this element and its ancestors.
    Rect CanvasRect() const;
    // The size in the element's own units, before any scale.
    glm::vec2 LocalSize() const;
    // Canvas units per unit of this element (the product of the scales up to the
    // canvas), and the same for its parent.
    glm::vec2 CanvasScale() const;
    glm::vec2 ParentCanvasScale() const;

    // The nearest ancestor with a RectTransform, or nullptr at the root.
    RectTransform* ParentRect() const;
    // The canvas the element is drawn on: the nearest Canvas on it or an ancestor,
    // else the main canvas (nullptr when there is none).
    Canvas* GetCanvas() const;

  private:
    // Where the element sits in canvas space: its pivot's canvas position, the
    // canvas units per own unit, and its own size and pivot.
    struct Frame {
        glm::vec2 pivotInCanvas{0.0f};
        glm::vec2 scale{1.0f};
        glm::vec2 size{0.0f};
    };

    Frame ComputeFrame() const;
    Frame RootFrame() const;

    glm::vec2 anchoredPosition_{0.0f};
    glm::vec2 sizeDelta_{100.0f, 100.0f};
};

}  // namespace engine
