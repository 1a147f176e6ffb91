#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace brimtol {

// The replays of completed levels that a verified board has not taken yet, oldest first, kept in
// the current context's preferences (PreferenceKey::REPLAY_QUEUE_PPK) so that they outlive the
// game: each a replay's text form, one a line. Blank lines, as a hand-edited store may hold, are
// skipped. Main thread only.
class ReplayQueue {
  public:
    static constexpr std::size_t kMaxReplays = 1000;

    // Adds `text` (one line, not empty) after the others; false, changing nothing, when
    // kMaxReplays wait already. The oldest are the ones kept: a board takes levels in order only.
    static bool Append(std::string_view text);
    // The oldest replay; nothing when none waits.
    static std::optional<std::string> Front();
    // Removes the oldest replay when it is `text`, so that a queue changed meanwhile loses
    // nothing else.
    static void DropFront(std::string_view text);
    static void Clear();
    static std::size_t Size();
};

}  // namespace brimtol
