/*
 * Answers reads from one of two sources: the live pointer in Hold mode without a replay, otherwise
 * the reading stored in the current context. Play writes that stored reading during a replay, and
 * BeginFrame works it out in Toggle mode. BeginFrame therefore has to run before the frame's
 * reads, or they repeat the previous frame's edges.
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

// The pointer's own reading serves only Hold mode while no replay plays.
bool ReadsPointer() {
    return State().mode == HoldMode::Hold && !State().playing;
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
    // Replaces the whole state, so a toggle left on or a replay in progress ends here too.
    State() = InputState::Hold{};
    State().mode = mode;
}

bool HoldControl::GetDown() {
    return ReadsPointer() ? Input::GetMouseButtonDown(0) : State().down;
}

bool HoldControl::GetHeld() {
    return ReadsPointer() ? Input::GetMouseButton(0) : State().held;
}

bool HoldControl::GetUp() {
    return ReadsPointer() ? Input::GetMouseButtonUp(0) : State().up;
}

HoldControl::View HoldControl::Read() {
    return {GetDown(), GetHeld(), GetUp()};
}

void HoldControl::Play(View view) {
    InputState::Hold& s = State();
    s.playing = true;
    s.down = view.down;
    s.held = view.held;
    s.up = view.up;
}

void HoldControl::StopPlaying() {
    InputState::Hold& s = State();
    s.playing = false;
    s.down = s.held = s.up = false;
}

void HoldControl::BeginFrame(bool pressCounts) {
    InputState::Hold& s = State();
    if (s.mode != HoldMode::Toggle || s.playing) {
        return;
    }
    if (pressCounts && Input::GetMouseButtonDown(0)) {
        s.toggled = !s.toggled;
    }
    // Still last frame's reading: false with toggled now true gives down, and the next call
    // without a press clears it.
    const bool before = s.held;
    s.held = s.toggled;
    s.down = s.held && !before;
    s.up = before && !s.held;
}

void HoldControl::Release() {
    // Leaves held alone, so the next BeginFrame can still report up.
    State().toggled = false;
}

}  // namespace engine
