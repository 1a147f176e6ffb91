#pragma once

namespace engine {

// Keeps the screen from dimming while asked to (a level being played), where the browser has a
// screen wake lock; the lock is taken again when the page is shown after being hidden, which
// lets it go.
class ScreenWakeLock {
  public:
    // Asks the browser only when `on` changes.
    void KeepScreenOn(bool on);

  private:
    bool on_ = false;
};

}  // namespace engine
