#pragma once

namespace brimtol {

class StackController;

// A built-in player for tools and tests: holds while the slice that will be under
// the ball when it reaches the next rings is safe, or while the ball is immortal.
class BotPlayer {
  public:
    // Whether to hold the pointer for the coming frame of `dt` seconds.
    bool WantsHold(float dt) const;

  private:
    // Frames until the driving ball reaches `ring`'s top, or -1 beyond the horizon.
    static int FramesToReach(const StackController& ring, float dt);
    static bool IsSafeAfter(const StackController& ring, float seconds);
};

}  // namespace brimtol
