#pragma once

#include <functional>

namespace engine {

// Pausing the game: the pause key (Escape or P) pauses and resumes, and while paused a tap
// (a press and its release) resumes too. While paused no frames run and the pointer belongs
// to the pause: the resuming tap never reaches the game, and a pointer the game saw held
// when it paused comes back let go. Nothing of it is saved.
class PauseController {
  public:
    // Called as the pause begins and as it ends (the card, the sound).
    std::function<void()> onPause;
    std::function<void()> onResume;

    bool IsPaused() const { return paused_; }
    // Escape or P was pressed.
    void OnPauseKey();
    // Once per loop iteration while paused, in place of a frame: reads the pointer.
    void WhilePaused();

  private:
    void Pause();
    void Resume();

    bool paused_ = false;
    // What the game's last frame saw of the pointer.
    bool heldAtPause_ = false;
    // A press began while paused; its release is a tap.
    bool pressedWhilePaused_ = false;
};

}  // namespace engine
