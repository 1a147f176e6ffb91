#pragma once

#include <string>

#include <glm/glm.hpp>

#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/platform/headless_app.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"

namespace engine::test {

// A headless runtime with one canvas on a window of `screen` pixels (the context's
// EventSystem gets the pointer each frame), plus helpers to place elements and drive the pointer in
// canvas coordinates.
struct UiTestScene {
    explicit UiTestScene(glm::vec2 screen = {540.0f, 960.0f}) {
        Canvas::SetWindowArea({0.0f, 0.0f}, screen);
        canvas = GameObject::Create("canvas")->AddComponent<Canvas>();
    }

    // A box of `size` at `position` from the parent's centre (anchors and pivot 0.5).
    template <class T = RectTransform>
    T* Add(const std::string& name, glm::vec2 position, glm::vec2 size,
           Transform* parent = nullptr) {
        GameObject* object =
            GameObject::Create(name, parent != nullptr ? parent : &canvas->transform());
        auto* rect = object->AddComponent<RectTransform>();
        rect->SetAnchoredPosition(position);
        rect->SetSizeDelta(size);
        if constexpr (std::is_same_v<T, RectTransform>) {
            return rect;
        } else {
            return object->AddComponent<T>();
        }
    }

    glm::vec2 Pixels(glm::vec2 canvasPoint) const { return canvas->CanvasToScreen(canvasPoint); }
    void Press(glm::vec2 canvasPoint) {
        Input::QueuePress(Pixels(canvasPoint));
        app.Step();
    }
    void MoveHeld(glm::vec2 canvasPoint) {
        Input::QueueMove(Pixels(canvasPoint));
        app.Step();
    }
    void Release(glm::vec2 canvasPoint) {
        Input::QueueRelease(Pixels(canvasPoint));
        app.Step();
    }
    // A press and a release within one frame.
    void Tap(glm::vec2 canvasPoint) {
        Input::QueuePress(Pixels(canvasPoint));
        Input::QueueRelease(Pixels(canvasPoint));
        app.Step();
    }

    HeadlessApp app;
    Canvas* canvas = nullptr;
};

}  // namespace engine::test
