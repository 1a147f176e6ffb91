#include "services/board_reply_parser.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <string>
#include <utility>

namespace brimtol {

namespace {

// The clock is read once per this many steps (a line, a key merged, an entry moved), so that
// reading it costs next to nothing and a slice still ends close to its deadline.
constexpr unsigned kStepsPerClockRead = 64;

std::string_view TrimSpace(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n\v\f";
    const std::size_t first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// A decimal 32-bit integer, optionally signed and surrounded by white space.
bool ParseLevel(std::string_view field, int& level) {
    std::string_view digits = TrimSpace(field);
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
        if (!digits.empty() && digits.front() == '-') {
            return false;
        }
    }
    const char* end = digits.data() + digits.size();
    const auto [ptr, ec] = std::from_chars(digits.data(), end, level);
    return !digits.empty() && ec == std::errc() && ptr == end;
}

}  // namespace

BoardReplyParser::BoardReplyParser(std::string_view reply) : rest(reply) {}

bool BoardReplyParser::OutOfTime() {
    return ++work % kStepsPerClockRead == 0 && Clock::now() >= deadline;
}

bool BoardReplyParser::Advance(Clock::time_point until) {
    deadline = until;
    work = 0;
    if (phase == Phase::Lines) {
        while (!rest.empty()) {
            ReadLine();
            if (OutOfTime()) {
                return false;
            }
        }
        phase = Phase::Sort;
        merged.resize(order.size());
        StartPass();
    }
    if (phase == Phase::Sort) {
        if (!SortStep()) {
            return false;
        }
        phase = Phase::Gather;
        entries.reserve(order.size());
    }
    while (phase == Phase::Gather && gathered < order.size()) {
        entries.push_back(std::move(parsed[order[gathered++]]));
        if (OutOfTime()) {
            return false;
        }
    }
    phase = Phase::Done;
    return true;
}

std::vector<PlayerLeaderboardData> BoardReplyParser::TakeEntries() {
    return std::move(entries);
}

void BoardReplyParser::ReadLine() {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    ++lineNumber;
    if (line.empty()) {
        return;
    }
    const std::size_t bar = line.find('|');
    const std::string_view levelField =
        bar == std::string_view::npos ? std::string_view()
                                      : line.substr(bar + 1, line.find('|', bar + 1) - bar - 1);
    int level = 0;
    if (bar == std::string_view::npos || !ParseLevel(levelField, level)) {
        throw std::invalid_argument("reply line " + std::to_string(lineNumber) +
                                    " has no valid level");
    }
    order.push_back(parsed.size());
    PlayerLeaderboardData entry;
    entry.SetName(std::string(line.substr(0, bar)));
    entry.SetLevel(level);
    parsed.push_back(std::move(entry));
}

void BoardReplyParser::StartPass() {
    low = 0;
    left = 0;
    right = std::min(width, order.size());
    out = 0;
}

// Runs of `width` entries, merged in pairs from `order` into `merged`, then the two swap and the
// runs double; resumable after any entry. A merge takes from the left run unless the right one's
// entry ranks strictly higher, so equal levels keep their reply order.
bool BoardReplyParser::SortStep() {
    const PlayerLeaderboardDataComparer comparer;
    const std::size_t count = order.size();
    while (width < count) {
        while (low < count) {
            const std::size_t middle = std::min(low + width, count);
            const std::size_t high = std::min(low + 2 * width, count);
            while (out < high) {
                const bool fromLeft =
                    right >= high || (left < middle && comparer.Compare(parsed[order[right]],
                                                                        parsed[order[left]]) >= 0);
                merged[out++] = fromLeft ? order[left++] : order[right++];
                if (OutOfTime()) {
                    return false;
                }
            }
            low = high;
            left = low;
            right = std::min(low + width, count);
        }
        order.swap(merged);
        width *= 2;
        StartPass();
    }
    return true;
}

}  // namespace brimtol
