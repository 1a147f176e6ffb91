#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/input/hold_control.h"
#include "engine/input/keyboard.h"

namespace engine {

// What one game knows of its input, owned by its GameContext and read on every frame through
// Input, HoldControl and KeyboardQueue (which say what each part means).
struct InputState {
    struct Pointer {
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
    struct Hold {
        HoldMode mode = HoldMode::Hold;
        // Where the presses have put it.
        bool toggled = false;
        // A replay's reading stands in for the pointer's.
        bool playing = false;
        // What this frame reads.
        bool down = false;
        bool held = false;
        bool up = false;
    };

    InputState() { keys.reserve(KeyboardQueue::kCapacity); }

    Pointer pointer;
    Hold hold;
    std::vector<KeyboardEvent> keys;
};

}  // namespace engine
