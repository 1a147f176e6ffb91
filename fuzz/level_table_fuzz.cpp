// The level table loader, fed any text. Every table it accepts keeps the game playable: at least
// one entry, ranges in order, every level with rings, every deadly slice one of its ring's, and
// every count, speed, time, angle and colour within its bound, so no level can freeze a start,
// stick the pillar or end before it begins. Every table it refuses is refused with one short line
// that names the file.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "content/level_table.h"
#include "fuzz/fuzz_check.h"
#include "records/stack_type.h"

namespace {

using brimtol::LevelTable;
using fuzz::Require;

constexpr std::string_view kFile = "fuzz.json";
// File name, entry, a field four steps deep with keys of at most 43 bytes, a value of at most
// 43 and the longest problem text.
constexpr std::size_t kLongestMessage = 512;

bool Within(double value, double least, double most) {
    return std::isfinite(value) && value >= least && value <= most;
}

bool IsColour(engine::Color colour) {
    return Within(colour.r, 0, 1) && Within(colour.g, 0, 1) && Within(colour.b, 0, 1) &&
           Within(colour.a, 0, 1);
}

void CheckGroup(const brimtol::StackConfig& group) {
    Require(group.MinStackNumber() >= 0 && group.MinStackNumber() <= group.MaxStackNumber() &&
                group.MaxStackNumber() <= LevelTable::kMostRingsPerGroup,
            "a group's ring counts are in order and within bounds");
    Require(brimtol::PartCount(group.StackType()) > 0, "a group's ring kind has parts");
    Require(IsColour(group.StackColor()), "a group's colour is four numbers in 0..1");
    Require(Within(group.FirstStackAngle(), -LevelTable::kWidestAngle, LevelTable::kWidestAngle) &&
                Within(group.RotationChangeAmount(), -LevelTable::kWidestAngle,
                       LevelTable::kWidestAngle),
            "a group's angles are within a turn");
    Require(group.ListIndexOfDeadlyPart() != nullptr &&
                group.ListIndexOfDeadlyPart()->size() <= LevelTable::kMostDeadlyIndices,
            "a group's deadly indices are few");
    for (const int slice : *group.ListIndexOfDeadlyPart()) {
        Require(slice >= 0 && slice < brimtol::PartCount(group.StackType()),
                "a group's deadly indices are slices of its ring");
    }
}

void CheckEntry(const brimtol::LevelConfig& entry) {
    Require(entry.MinLevel() < entry.MaxLevel(), "an entry's levels are in order");
    Require(entry.BackgroundSprite() != nullptr && IsColour(entry.PlayerColor()) &&
                IsColour(entry.DeadlyPartColor()) && IsColour(entry.BackgroundSprite()->topColor) &&
                IsColour(entry.BackgroundSprite()->bottomColor),
            "an entry's colours are four numbers in 0..1");
    Require(Within(entry.MinCenterPillarRotatingSpeed(), 0, LevelTable::kFastestTurn) &&
                Within(entry.MaxCenterPillarRotatingSpeed(), entry.MinCenterPillarRotatingSpeed(),
                       LevelTable::kFastestTurn),
            "an entry's turning speeds are in order and within bounds");
    Require(entry.MinCenterPillarRotatingTime() > 0 &&
                Within(entry.MaxCenterPillarRotatingTime(), entry.MinCenterPillarRotatingTime(),
                       LevelTable::kLongestTurnTime),
            "an entry's turning times are above 0, in order and within bounds");
    Require(entry.ListStackConfig().size() <= LevelTable::kMostGroupsPerEntry,
            "an entry has few groups");
    int rings = 0;
    int fewestRings = 0;
    for (const brimtol::StackConfig& group : entry.ListStackConfig()) {
        CheckGroup(group);
        rings += group.MaxStackNumber();
        fewestRings += group.MinStackNumber();
    }
    Require(rings <= LevelTable::kMostRingsPerLevel, "an entry's rings add up to few");
    Require(fewestRings >= 1, "every level of an entry has a ring");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<brimtol::LevelConfig> table;
    try {
        table = LevelTable::Parse(text, std::string(kFile));
    } catch (const brimtol::LevelTableError& error) {
        const std::string_view message = error.what();
        Require(message.starts_with(std::string(kFile) + ": "), "a refusal names the file");
        Require(fuzz::IsOneShortLine(message, kLongestMessage), "a refusal is one short line");
        return 0;
    }
    Require(!table.empty() && table.size() <= LevelTable::kMostEntries,
            "a table has some entries, and few");
    for (const brimtol::LevelConfig& entry : table) {
        CheckEntry(entry);
    }
    return 0;
}
