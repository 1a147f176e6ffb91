/*
 * Slides, parks, scales and hides what the views show. Slides, growth and the click sound go
 * through ViewManager::Instance(), so a manager must already be awake; parking and shrinking write
 * to the element at once and need none. Those direct writes skip a null or destroyed element,
 * while a slide reads the position first and so needs a live one.
 */
#include "screens/view_moves.h"

#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"
#include "screens/view_manager.h"

namespace brimtol {

void HideView(engine::Component* view) {
    view->gameObject().SetActive(false);
}

namespace {

// A view's children go first when it is destroyed, so its disable handler finds them gone.
bool IsGone(const engine::Component* element) {
    return element == nullptr || element->IsDestroyed();
}

}  // namespace

engine::RectTransform* RectOf(const engine::Component* element) {
    return IsGone(element) ? nullptr : element->gameObject().GetComponent<engine::RectTransform>();
}

void SlideToX(engine::RectTransform* rect, float x, float time) {
    const glm::vec2 position = rect->anchoredPosition();
    // Passing the current y as both start and end keeps the height: from (120, 40), x = 0 slides
    // to (0, 40).
    ViewManager::Instance()->MoveRect(rect, position, {x, position.y}, time);
}

void SlideToY(engine::RectTransform* rect, float y, float time) {
    const glm::vec2 position = rect->anchoredPosition();
    ViewManager::Instance()->MoveRect(rect, position, {position.x, y}, time);
}

void SetAnchoredX(engine::RectTransform* rect, float x) {
    if (IsGone(rect)) {
        return;
    }
    rect->SetAnchoredPosition({x, rect->anchoredPosition().y});
}

void SetAnchoredY(engine::RectTransform* rect, float y) {
    if (IsGone(rect)) {
        return;
    }
    rect->SetAnchoredPosition({rect->anchoredPosition().x, y});
}

void GrowFromNothing(engine::RectTransform* rect, float time) {
    // The start is fixed at zero, whatever scale the element has now.
    ViewManager::Instance()->ScaleRect(rect, {0.0f, 0.0f}, {1.0f, 1.0f}, time);
}

void Shrink(engine::RectTransform* rect) {
    if (IsGone(rect)) {
        return;
    }
    rect->transform().SetLocalScale({0.0f, 0.0f, 0.0f});
}

void PlayClickSound() {
    ViewManager::Instance()->PlayClickButtonSound();
}

}  // namespace brimtol
