#pragma once

#include <span>
#include <vector>

#include <glm/glm.hpp>

#include "engine/ui/rect_transform.h"

namespace engine {

class Canvas;
class Graphic;
class Transform;

// The graphics of one canvas that are active in the hierarchy, in draw order, with
// their rectangles and the viewport clipping of any ScrollRect above them. Both the
// drawing and the pointer's hit test read it, so what is hit is what is seen.
class UiDrawList {
  public:
    struct Entry {
        Graphic* graphic = nullptr;
        RectTransform::Rect rect;
        // Canvas units per unit of the element.
        glm::vec2 scale{1.0f};
        // Only the part inside `clip` shows and can be hit, when `clipped`.
        RectTransform::Rect clip;
        bool clipped = false;
        int sortingOrder = 0;
        int sequence = 0;
    };

    // Rebuilds the list, reusing its buffer.
    void Collect(const Canvas& canvas);
    std::span<const Entry> Entries() const { return entries_; }
    // The last-drawn raycast target whose visible part contains the canvas point.
    Graphic* TopmostHit(glm::vec2 canvasPoint) const;

  private:
    void Visit(const Transform& node, const RectTransform::Rect& clip, bool clipped);

    std::vector<Entry> entries_;
};

}  // namespace engine
