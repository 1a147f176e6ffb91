#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>
#include <vector>

#include "services/player_leaderboard_data.h"

namespace brimtol {

// Turns a board reply ("name|level|..." per line) into entries sorted best first, a slice at a
// time: each Advance works until its deadline and then stops where it is, so a reply of a
// megabyte costs many frames a little each instead of one frame a lot. Run to its end it gives
// what LeaderboardManager::ConvertData gives, which is this parser run without a deadline.
//   in:    the reply, which must outlive the parser
//   keeps: how far it has come: the line it is at, then the sort's pass, then the gathering
//   out:   the entries, once Advance has returned true
class BoardReplyParser {
  public:
    using Clock = std::chrono::steady_clock;

    explicit BoardReplyParser(std::string_view reply);

    // Moves on until done or `deadline` has passed; true once the entries are ready. Always does
    // some work, so a deadline in the past still gets it to its end over enough calls. Throws
    // std::invalid_argument naming the line when one has no level or a bad one.
    bool Advance(Clock::time_point deadline);
    // The entries, highest level first and in reply order among equal levels; once.
    std::vector<PlayerLeaderboardData> TakeEntries();

  private:
    enum class Phase { Lines, Sort, Gather, Done };

    bool OutOfTime();
    void ReadLine();
    bool SortStep();
    void StartPass();

    std::string_view rest;
    int lineNumber = 0;
    Phase phase = Phase::Lines;
    Clock::time_point deadline;
    unsigned work = 0;

    std::vector<PlayerLeaderboardData> parsed;
    // Indices into `parsed`, sorted by a bottom-up merge sort: runs of `width` indices are
    // merged in pairs into `merged`; `low` is the pair under way, `left`, `right` and `out`
    // where its merge stands.
    std::vector<std::size_t> order;
    std::vector<std::size_t> merged;
    std::size_t width = 1;
    std::size_t low = 0;
    std::size_t left = 0;
    std::size_t right = 0;
    std::size_t out = 0;
    std::size_t gathered = 0;
    std::vector<PlayerLeaderboardData> entries;
};

}  // namespace brimtol
