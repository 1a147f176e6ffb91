// The game's parser of board replies, fed any text. Parsed in slices it gives what it gives at
// once; a board it accepts is sorted best first and, written out again, parses to the same
// entries; a reply it refuses names the line only.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "services/board_reply_parser.h"
#include "services/leaderboard_manager.h"

namespace {

using brimtol::BoardReplyParser;
using brimtol::LeaderboardManager;
using fuzz::Require;
using Board = std::vector<std::pair<std::string, int>>;

constexpr std::string_view kMarker = "Zq7Marker";

struct Parsed {
    std::optional<Board> board;
    std::string error;

    bool operator==(const Parsed&) const = default;
};

Board Entries(const std::vector<brimtol::PlayerLeaderboardData>& data) {
    Board board;
    for (const auto& entry : data) {
        board.emplace_back(entry.Name(), entry.Level());
    }
    return board;
}

Parsed AtOnce(std::string_view reply) {
    try {
        return {Entries(LeaderboardManager::ConvertData(reply)), ""};
    } catch (const std::invalid_argument& error) {
        return {std::nullopt, error.what()};
    }
}

// Every slice as short as a slice can be.
Parsed InSlices(std::string_view reply) {
    BoardReplyParser parser(reply);
    try {
        while (!parser.Advance(BoardReplyParser::Clock::time_point::min())) {
        }
        return {Entries(parser.TakeEntries()), ""};
    } catch (const std::invalid_argument& error) {
        return {std::nullopt, error.what()};
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    const Parsed whole = AtOnce(reply);
    Require(InSlices(reply) == whole, "a parse in slices gives what a parse at once gives");
    if (!whole.board) {
        Require(whole.error.starts_with("reply line ") &&
                    whole.error.find(kMarker) == std::string::npos &&
                    fuzz::IsOneShortLine(whole.error, 64),
                "a refusal names the line only");
        return 0;
    }
    std::string again;
    for (std::size_t i = 0; i < whole.board->size(); ++i) {
        const auto& [name, level] = (*whole.board)[i];
        Require(i == 0 || (*whole.board)[i - 1].second >= level, "the board is best first");
        again += name + "|" + std::to_string(level) + "\n";
    }
    Require(AtOnce(again) == whole, "a parsed board written out again parses to the same entries");
    return 0;
}
