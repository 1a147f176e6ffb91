#include "engine/input/input.h"

#include "engine/input/hold_control.h"

namespace engine {

namespace {

struct PointerState {
    // What the next frame will see.
    bool queuedPress = false;
    bool queuedRelease = false;
    bool queuedHeld = false;
    glm::vec2 queuedPosition{0.0f};
    // What this frame sees.
    bool down = false;
    bool held = false;
    bool up = false;
    glm::vec2 position{0.0f};
};

PointerState& State() {
    static PointerState state;
    return state;
}

}  // namespace

bool Input::GetMouseButtonDown(int button) {
    return button == 0 && State().down;
}
bool Input::GetMouseButton(int button) {
    return button == 0 && State().held;
}
bool Input::GetMouseButtonUp(int button) {
    return button == 0 && State().up;
}
glm::vec2 Input::PointerPosition() {
    return State().position;
}

void Input::QueuePress(glm::vec2 position) {
    PointerState& s = State();
    s.queuedPress = true;
    s.queuedHeld = true;
    s.queuedPosition = position;
}

void Input::QueueRelease(glm::vec2 position) {
    PointerState& s = State();
    if (!s.queuedHeld && !s.queuedPress) {
        return;
    }
    s.queuedRelease = true;
    s.queuedHeld = false;
    s.queuedPosition = position;
}

void Input::QueueMove(glm::vec2 position) {
    State().queuedPosition = position;
}

void Input::SetHeld(bool held) {
    if (held == State().queuedHeld) {
        return;
    }
    if (held) {
        QueuePress(State().queuedPosition);
    } else {
        QueueRelease(State().queuedPosition);
    }
}

void Input::BeginFrame() {
    PointerState& s = State();
    s.down = s.queuedPress;
    s.up = s.queuedRelease;
    s.held = s.queuedHeld;
    s.position = s.queuedPosition;
    s.queuedPress = false;
    s.queuedRelease = false;
}

void Input::LetGo(bool heldBefore) {
    PointerState& s = State();
    s.queuedPress = false;
    s.queuedHeld = false;
    s.queuedRelease = heldBefore;
}

void Input::Reset() {
    State() = PointerState{};
    HoldControl::Reset();
}

}  // namespace engine
