/*
 * Answers the pressed, held and released questions for one pointer, either straight from Input or
 * from a latch that presses flip. In Toggle mode BeginFrame has to run after Input::BeginFrame,
 * whose press it reads, and before the getters, which return what it stored.
 */
#include "engine/input/hold_control.h"

#include "engine/core/game_context.h"
#include "engine/input/input.h"
#include "engine/input/input_state.h"

namespace engine {

namespace {

InputState::Hold& State() {
    return GameContext::Current().input().hold;
}

}  // namespace

std::optional<HoldMode> HoldControl::ModeNamed(std::string_view name) {
    if (name == "hold") {
        return HoldMode::Hold;
    }
    if (name == "toggle") {
        return HoldMode::Toggle;
    }
    return std::nullopt;
}

void HoldControl::SetMode(HoldMode mode) {
    // Replaces the whole record, so a latch left on does not survive a change of mode, nor does it
    // produce a release.
    State() = InputState::Hold{};
    State().mode = mode;
}

bool HoldControl::GetDown() {
    return State().mode == HoldMode::Hold ? Input::GetMouseButtonDown(0) : State().down;
}

bool HoldControl::GetHeld() {
    return State().mode == HoldMode::Hold ? Input::GetMouseButton(0) : State().held;
}

bool HoldControl::GetUp() {
    return State().mode == HoldMode::Hold ? Input::GetMouseButtonUp(0) : State().up;
}

void HoldControl::BeginFrame(bool pressCounts) {
    InputState::Hold& s = State();
    if (s.mode != HoldMode::Toggle) {
        return;
    }
    if (pressCounts && Input::GetMouseButtonDown(0)) {
        s.toggled = !s.toggled;
    }
    const bool before = s.held;
    s.held = s.toggled;
    // Edges come from comparing two frames, so a Release between them shows up here as `up`.
    s.down = s.held && !before;
    s.up = before && !s.held;
}

void HoldControl::Release() {
    State().toggled = false;
}

}  // namespace engine
