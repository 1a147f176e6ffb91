/*
 * Turns pointer events arriving between frames into a view that stays the same for a whole frame.
 * The queueing calls write only the queued fields, and BeginFrame copies those into the fields the
 * getters read.
 */
#include "engine/input/input.h"

#include "engine/core/game_context.h"
#include "engine/input/input_state.h"

namespace engine {

namespace {

InputState::Pointer& State() {
    return GameContext::Current().input().pointer;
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
    InputState::Pointer& s = State();
    s.queuedPress = true;
    s.queuedHeld = true;
    s.queuedPosition = position;
}

void Input::QueueRelease(glm::vec2 position) {
    InputState::Pointer& s = State();
    // A release with no press behind it is dropped, as happens after LetGo has cleared both flags.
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
    InputState::Pointer& s = State();
    // A press and release queued between the same two frames give `down` and `up` together with
    // `held` false, so a quick tap is not lost.
    s.down = s.queuedPress;
    s.up = s.queuedRelease;
    s.held = s.queuedHeld;
    s.position = s.queuedPosition;
    // Only the edges are cleared; held and position last until an event changes them.
    s.queuedPress = false;
    s.queuedRelease = false;
}

void Input::LetGo(bool heldBefore) {
    InputState::Pointer& s = State();
    s.queuedPress = false;
    s.queuedHeld = false;
    s.queuedRelease = heldBefore;
}

}  // namespace engine
