/*
 * Treats one preferences string as a first-in, first-out queue of lines. No copy is held between
 * calls: what is read comes fresh from the store, and a change writes the string back whole.
 * NextLine alone decides what counts as an entry, so Front, DropFront and Size agree.
 */
#include "services/replay_queue.h"

#include <algorithm>
#include <cassert>
#include <tuple>
#include <utility>

#include "engine/platform/preferences.h"
#include "records/preference_key.h"

namespace brimtol {

namespace {

std::string Stored() {
    return engine::Preferences::Current().GetString(PreferenceKey::REPLAY_QUEUE_PPK, "");
}

void Store(std::string_view lines) {
    engine::Preferences::Current().SetString(PreferenceKey::REPLAY_QUEUE_PPK, lines);
}

// The first line with text in it from `from`, as [begin, end); begin is npos when none.
std::pair<std::size_t, std::size_t> NextLine(std::string_view lines, std::size_t from) {
    // An unterminated last line counts too, since a missing newline is taken as the end of the
    // text. In "\nab" the blank line at 0 is skipped and {1, 3} returned.
    while (from < lines.size()) {
        const std::size_t end = std::min(lines.find('\n', from), lines.size());
        if (end > from) {
            return {from, end};
        }
        from = end + 1;
    }
    return {std::string_view::npos, lines.size()};
}

}  // namespace

bool ReplayQueue::Append(std::string_view text) {
    assert(!text.empty() && text.find('\n') == std::string_view::npos);
    if (Size() >= kMaxReplays) {
        return false;
    }
    std::string lines = Stored();
    // Without this, a last line left unterminated would run into the new one: "ab" and "cd" would
    // become "abcd".
    if (!lines.empty() && lines.back() != '\n') {
        lines += '\n';
    }
    lines.append(text).append("\n");
    Store(lines);
    return true;
}

std::optional<std::string> ReplayQueue::Front() {
    const std::string lines = Stored();
    const auto [begin, end] = NextLine(lines, 0);
    if (begin == std::string_view::npos) {
        return std::nullopt;
    }
    return lines.substr(begin, end - begin);
}

void ReplayQueue::DropFront(std::string_view text) {
    const std::string lines = Stored();
    const auto [begin, end] = NextLine(lines, 0);
    if (begin == std::string_view::npos ||
        std::string_view(lines).substr(begin, end - begin) != text) {
        return;
    }
    // From "ab\ncd\n" this keeps "cd\n". For a lone "ab", end + 1 is 3, past the size of 2, where
    // substr would throw; the min makes the rest empty.
    Store(std::string_view(lines).substr(std::min(end + 1, lines.size())));
}

void ReplayQueue::Clear() {
    Store("");
}

std::size_t ReplayQueue::Size() {
    const std::string lines = Stored();
    std::size_t count = 0;
    for (auto [begin, end] = NextLine(lines, 0); begin != std::string_view::npos;
         std::tie(begin, end) = NextLine(lines, end + 1)) {
        ++count;
    }
    return count;
}

}  // namespace brimtol
