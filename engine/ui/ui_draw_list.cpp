/*
 * Flattens a canvas's transform tree, depth first, into one list that is sorted for drawing and
 * read backwards for hit tests. Collect empties the list and starts the walk, Visit carries the
 * clip rectangle down from parent to child, and Add copies each element's geometry. Hit tests use
 * those copied rectangles, so a move made after Collect goes unnoticed until the next Collect.
 * Entries point at graphics and scroll rects without owning them.
 */
#include "engine/ui/ui_draw_list.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/scroll_rect.h"

namespace engine {

void UiDrawList::Collect(const Canvas& canvas) {
    entries_.clear();
    if (!canvas.gameObject().activeInHierarchy()) {
        return;
    }
    Visit(canvas.transform(), canvas.FullRect(), false);
    // std::sort may reorder equal elements, so the sequence number settles ties: of two entries
    // with order 0, the one visited first is drawn first.
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
        return a.sortingOrder != b.sortingOrder ? a.sortingOrder < b.sortingOrder
                                                : a.sequence < b.sequence;
    });
}

void UiDrawList::Visit(const Transform& node, const RectTransform::Rect& clip, bool clipped) {
    const GameObject& object = node.gameObject();
    if (!object.activeInHierarchy()) {
        return;
    }
    const auto* rect = object.GetComponent<RectTransform>();
    if (rect == nullptr) {
        for (int i = 0; i < node.ChildCount(); ++i) {
            Visit(*node.GetChild(i), clip, clipped);
        }
        return;
    }
    for (const auto& component : object.Components()) {
        auto* graphic = dynamic_cast<Graphic*>(component.get());
        if (graphic != nullptr && !graphic->IsDestroyed()) {
            Add(graphic, nullptr, *rect, clip, clipped);
        }
    }
    RectTransform::Rect childClip = clip;
    bool childClipped = clipped;
    if (auto* scroll = object.GetComponent<ScrollRect>()) {
        // Added after this object's own graphics and before its children, so at equal sorting
        // order a raycast-target child wins the hit over the viewport.
        Add(nullptr, scroll, *rect, clip, clipped);
        if (scroll->clipContent) {
            // Nested viewports narrow the clip: x 0..100 inside 50..200 leaves 50..100. The
            // outermost viewport takes its own rectangle whole.
            childClip = clipped ? clip.Intersect(rect->CanvasRect()) : rect->CanvasRect();
            childClipped = true;
        }
    }
    for (int i = 0; i < node.ChildCount(); ++i) {
        Visit(*node.GetChild(i), childClip, childClipped);
    }
}

void UiDrawList::Add(Graphic* graphic, ScrollRect* viewport, const RectTransform& rect,
                     const RectTransform::Rect& clip, bool clipped) {
    Entry entry;
    entry.graphic = graphic;
    entry.viewport = viewport;
    entry.rect = rect.CanvasRect();
    entry.scale = glm::abs(rect.CanvasScale());
    entry.clip = clip;
    entry.clipped = clipped;
    entry.sortingOrder = graphic != nullptr ? graphic->sortingOrder : 0;
    entry.sequence = static_cast<int>(entries_.size());
    entries_.push_back(entry);
}

UiDrawList::Hit UiDrawList::TopmostHit(glm::vec2 canvasPoint) const {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        // The viewport test must come first, because a viewport entry has a null graphic.
        const bool target = it->viewport != nullptr || it->graphic->raycastTarget;
        if (!target || !it->rect.Contains(canvasPoint)) {
            continue;
        }
        if (it->clipped && !it->clip.Contains(canvasPoint)) {
            continue;
        }
        if (it->viewport != nullptr) {
            return {nullptr, it->viewport};
        }
        return {it->graphic, it->graphic->gameObject().GetComponentInParent<ScrollRect>()};
    }
    return {};
}

}  // namespace engine
