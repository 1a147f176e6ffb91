#pragma once

#include <span>
#include <vector>

#include <glm/glm.hpp>

#include "engine/ui/rect_transform.h"

namespace engine {

class Canvas;
class Graphic;
class ScrollRect;
class Transform;

// The graphics of one canvas that are active in the hierarchy, in draw order, with
// their rectangles and the viewport clipping of any ScrollRect above them. Both the
// drawing and the pointer's hit test read it, so what is hit is what is seen. A
// ScrollRect's viewport is listed too, where its object's graphics are: the pointer
// hits it like a clear graphic, so the list takes presses and wheel steps anywhere
// inside it, over rows that let the pointer through as well.
class UiDrawList {
  public:
    struct Entry {
        // Null for a viewport, which is hit but not drawn.
        Graphic* graphic = nullptr;
        ScrollRect* viewport = nullptr;
        RectTransform::Rect rect;
        // Canvas units per unit of the element.
        glm::vec2 scale{1.0f};
        // Only the part inside `clip` shows and can be hit, when `clipped`.
        RectTransform::Rect clip;
        bool clipped = false;
        int sortingOrder = 0;
        int sequence = 0;
    };

    // Room for a screen's elements from the start, so the first hit test in play allocates
    // nothing.
    UiDrawList() { entries_.reserve(256); }

    // Rebuilds the list, reusing its buffer.
    void Collect(const Canvas& canvas);
    std::span<const Entry> Entries() const { return entries_; }
    // What the pointer hits: a raycast-target graphic, or a viewport (graphic null);
    // `scroll` is the list it lies in, if any.
    struct Hit {
        Graphic* graphic = nullptr;
        ScrollRect* scroll = nullptr;
    };
    // The last-drawn raycast target whose visible part contains the canvas point.
    Hit TopmostHit(glm::vec2 canvasPoint) const;

  private:
    void Visit(const Transform& node, const RectTransform::Rect& clip, bool clipped);
    void Add(Graphic* graphic, ScrollRect* viewport, const RectTransform& rect,
             const RectTransform::Rect& clip, bool clipped);

    std::vector<Entry> entries_;
};

}  // namespace engine
