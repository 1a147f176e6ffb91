#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "content/level_table_error.h"
#include "records/level_config.h"

// The level table as written by the designer:
//
//   {"levels": [
//     {"minLevel": 1, "maxLevel": 3,                      serves 1 <= level < 3
//      "playerColor": "#FF3B6B", "deadlyPartColor": "#1B1B2F",
//      "backgroundTopColor": "#FFF4E0", "backgroundBottomColor": "#FFD6B8",
//      "minCenterPillarRotatingSpeed": 20, "maxCenterPillarRotatingSpeed": 32,   degrees/s
//      "minCenterPillarRotatingTime": 3.5, "maxCenterPillarRotatingTime": 6,     s per direction
//      "stacks": [                                         ring groups, top group first
//        {"minStackNumber": 7, "maxStackNumber": 9,        7 or 8 rings (max exclusive unless
//        equal)
//         "stackType": "STACK_8_PARTS", "stackColor": "#1FAFA3",
//         "firstStackAngle": 0, "rotationChangeAmount": 4,  degrees; whole degrees per ring
//         "listIndexOfDeadlyPart": [0]}]}]}                 slice numbers, from 0
//
// Colours are "#RRGGBB" or "#RRGGBBAA". Every field is required and no other field is allowed,
// so a misspelt name is refused instead of silently ignored. A table has at least one entry,
// each entry's groups give every level at least one ring, and a deadly slice number is one of
// its ring's slices. Each entry's background is a gradient sprite named "background-<entry
// index>". The bounds below are far beyond any sane design; past them a level would take seconds
// to build, or its pillar could no longer turn, or the table itself would take seconds and a
// great deal of memory to read.

namespace brimtol {

// Reads and checks level tables; every refusal is a LevelTableError naming the file, the entry
// and the field.
class LevelTable {
  public:
    // Of the file, refused before it is read.
    static constexpr std::size_t kMostBytes = 4 * 1024 * 1024;
    // Numbers, strings, arrays and objects in the text, refused as the parse passes them.
    static constexpr std::size_t kMostValues = 150000;
    // Also the most values the parse takes in one array or object: no array of a table holds
    // more.
    static constexpr std::size_t kMostEntries = 1000;
    static constexpr std::size_t kMostGroupsPerEntry = 100;
    // Of a group's maxStackNumber, and of their sum over an entry's groups.
    static constexpr int kMostRingsPerGroup = 500;
    static constexpr int kMostRingsPerLevel = 1000;
    // A ring has at most 16 parts.
    static constexpr std::size_t kMostDeadlyIndices = 16;
    // Turning speeds from 0 to this many degrees per second.
    static constexpr double kFastestTurn = 1000;
    // Turning times above 0 up to this many seconds.
    static constexpr double kLongestTurnTime = 3600;
    // firstStackAngle and rotationChangeAmount, in degrees either way.
    static constexpr double kWidestAngle = 360;

    // The entries of `jsonText`, in table order; `fileName` only names the source in errors.
    static std::vector<LevelConfig> Parse(std::string_view jsonText, const std::string& fileName);
    // The entries of the table in `file`; a file that cannot be read is refused by name too.
    static std::vector<LevelConfig> LoadFile(const std::filesystem::path& file);
    // The table compiled into the program from content/levels.json.
    static std::vector<LevelConfig> LoadEmbedded();
    // The text of the table in `file`; a file that cannot be read is refused by name.
    static std::string ReadFile(const std::filesystem::path& file);

    // What tells one table from another, so a replay is never played on a table it was not
    // made on: a 64-bit FNV-1a hash of the table's text, the same on every platform.
    static std::uint64_t Identity(std::string_view jsonText);
    static std::uint64_t EmbeddedIdentity();
};

}  // namespace brimtol
