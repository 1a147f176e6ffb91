/*
 * Collects keyboard events in the current GameContext's list until the reader drains them or they
 * are cleared. The queueing calls all go through Push, which enforces the limit.
 */
#include "engine/input/keyboard.h"

#include <cassert>

#include "engine/core/game_context.h"
#include "engine/input/input_state.h"

namespace engine {

void KeyboardQueue::QueueText(std::string_view utf8) {
    if (!utf8.empty()) {
        Push(KeyboardEvent::Kind::Text, utf8);
    }
}

void KeyboardQueue::QueueBackspace() {
    Push(KeyboardEvent::Kind::Backspace, {});
}

void KeyboardQueue::QueuePaste(std::string_view utf8) {
    if (!utf8.empty()) {
        Push(KeyboardEvent::Kind::Paste, utf8);
    }
}

void KeyboardQueue::QueueKey(KeyboardEvent::Kind kind) {
    assert(kind != KeyboardEvent::Kind::Text && kind != KeyboardEvent::Kind::Paste &&
           "text and pastes carry their text");
    Push(kind, {});
}

void KeyboardQueue::Clear() {
    Events().clear();
}

void KeyboardQueue::Push(KeyboardEvent::Kind kind, std::string_view text) {
    auto& events = Events();
    // InputState reserves kCapacity entries up front, so with this check the list itself does not
    // regrow. When it is full the newest event is lost and the older ones stay.
    if (events.size() < kCapacity) {
        events.push_back({kind, std::string(text)});
    }
}

std::vector<KeyboardEvent>& KeyboardQueue::Events() {
    return GameContext::Current().input().keys;
}

}  // namespace engine
