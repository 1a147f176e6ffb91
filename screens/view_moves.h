#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"

namespace engine {
class RectTransform;
}  // namespace engine

namespace brimtol {

// What every view does with its sub-views and elements: shows and hides, slides through the
// view manager's tweens and instant parking, each changing one coordinate and keeping the other.

// Activates the view's object, then calls its OnShow.
template <class View>
void ShowView(View* view) {
    view->gameObject().SetActive(true);
    view->OnShow();
}
// Deactivates the view's object, which runs its handler for being disabled.
void HideView(engine::Component* view);

// The UI rectangle of a text or image's object; nullptr once the element is destroyed.
engine::RectTransform* RectOf(const engine::Component* element);
// Slides from the current anchored position to (x, current y) over `time` seconds.
void SlideToX(engine::RectTransform* rect, float x, float time);
// Slides from the current anchored position to (current x, y) over `time` seconds.
void SlideToY(engine::RectTransform* rect, float y, float time);
// Parking: these leave an element that is already destroyed alone (a view being destroyed
// is disabled after its children).
void SetAnchoredX(engine::RectTransform* rect, float x);
void SetAnchoredY(engine::RectTransform* rect, float y);
// Scales from (0, 0) to (1, 1) over `time` seconds.
void GrowFromNothing(engine::RectTransform* rect, float time);
// Local scale (0, 0, 0): drawn as nothing until it grows again.
void Shrink(engine::RectTransform* rect);
// The click sound of the view manager.
void PlayClickSound();

}  // namespace brimtol
