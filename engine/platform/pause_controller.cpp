#include "engine/platform/pause_controller.h"

#include "engine/input/input.h"

namespace engine {

void PauseController::OnPauseKey() {
    if (paused_) {
        Resume();
    } else {
        Pause();
    }
}

void PauseController::WhilePaused() {
    if (!paused_) {
        return;
    }
    Input::BeginFrame();
    pressedWhilePaused_ = pressedWhilePaused_ || Input::GetMouseButtonDown(0);
    // A release alone (of a press held since before the pause) is not a tap.
    if (pressedWhilePaused_ && Input::GetMouseButtonUp(0)) {
        Resume();
    }
}

void PauseController::Pause() {
    paused_ = true;
    heldAtPause_ = Input::GetMouseButton(0);
    pressedWhilePaused_ = false;
    if (onPause) {
        onPause();
    }
}

void PauseController::Resume() {
    paused_ = false;
    Input::LetGo(heldAtPause_);
    if (onResume) {
        onResume();
    }
}

}  // namespace engine
