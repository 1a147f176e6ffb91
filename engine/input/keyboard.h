#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// One piece of keyboard input for text fields: typed text (UTF-8), a backspace, text
// pasted from the clipboard, Enter, or a key that moves the caret (one character left
// or right, to the start or the end).
struct KeyboardEvent {
    enum class Kind { Text, Backspace, Paste, Submit, CaretLeft, CaretRight, CaretHome, CaretEnd };
    Kind kind = Kind::Text;
    std::string text = {};
};

// Keyboard input queued by the platform between frames for the UI layer, which drains it
// during the frame; kept in the current context. The platform discards what is left after
// the frame, so keys typed while no text field listens do not pile up.
class KeyboardQueue {
  public:
    // At most this many events wait at once; later ones are dropped.
    static constexpr std::size_t kCapacity = 64;

    static void QueueText(std::string_view utf8);
    static void QueueBackspace();
    static void QueuePaste(std::string_view utf8);
    // A key that carries no text: Backspace, Submit or a caret move.
    static void QueueKey(KeyboardEvent::Kind kind);
    // Calls `handle(const KeyboardEvent&)` for each waiting event, oldest first, then
    // empties the queue.
    template <class F>
    static void Drain(F&& handle);
    static void Clear();
    static bool Empty() { return Events().empty(); }

  private:
    static void Push(KeyboardEvent::Kind kind, std::string_view text);
    static std::vector<KeyboardEvent>& Events();
};

template <class F>
void KeyboardQueue::Drain(F&& handle) {
    for (const KeyboardEvent& event : Events()) {
        handle(event);
    }
    Clear();
}

}  // namespace engine
