#pragma once

#include <optional>
#include <string_view>

#include <glm/glm.hpp>

namespace brimtol {

class StackController;

// A built-in player for tools and tests: holds while the slice that will be under
// the ball when it reaches the next rings is safe, or while the ball is immortal; on the
// screens it taps play on the home view and continues from the end-of-level view, so a run
// from boot plays level after level.
class BotPlayer {
  public:
    // Whether to hold the pointer for the coming frame of `dt` seconds.
    bool WantsHold(float dt) const;
    // The canvas point to tap (press before the coming frame, release before the next), once
    // per showing of the home or end-of-level view after it has settled; otherwise nothing.
    std::optional<glm::vec2> WantsTap();

  private:
    // Frames until the driving ball reaches `ring`'s top, or -1 beyond the horizon.
    static int FramesToReach(const StackController& ring, float dt);
    static bool IsSafeAfter(const StackController& ring, float seconds);
    static std::optional<glm::vec2> TapPoint(std::string_view view);

    std::string_view watchedView_;
    double watchedSince_ = 0.0;
    bool tapped_ = false;
};

}  // namespace brimtol
