#pragma once

#include <glm/glm.hpp>

namespace engine {

// The primary pointer (left mouse button, first touch or space bar) as seen by
// this frame. Backends and test scripts queue presses and releases between frames;
// the runtime samples them at the start of each frame.
class Input {
  public:
    // Only button 0, the primary pointer, exists; other buttons read as idle.
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButton(int button);
    static bool GetMouseButtonUp(int button);
    // Last known pointer position in window pixels, origin at the top left.
    static glm::vec2 PointerPosition();

    static void QueuePress(glm::vec2 position);
    static void QueueRelease(glm::vec2 position);
    static void QueueMove(glm::vec2 position);
    // Queues the transition to `held` when it differs from the queued state.
    static void SetHeld(bool held);

    // Called by the runtime at the start of a frame, and by a pause in place of frames.
    static void BeginFrame();
    // For a game resuming from a pause: drops what is queued, so the next frame sees the
    // pointer let go, with a release only when `heldBefore` (the game last saw it held);
    // the release of a press still down is then ignored too.
    static void LetGo(bool heldBefore);
    // The pointer, and its hold control, back to idle.
    static void Reset();
};

}  // namespace engine
