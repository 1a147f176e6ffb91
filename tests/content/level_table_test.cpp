/*
 * Tests how a level table becomes LevelConfig entries by three routes: the copy built into the
 * program, a file, and a text handed to Parse. The shipped table is checked for its design rules
 * and against the built-in copy, while a good two-entry text shows values reaching their
 * properties. A long list of cases then changes that good text, or brings its own, and compares
 * the verdict of Parse with the exact message expected, or with acceptance. The last tests cover
 * deep nesting, broken JSON, a missing file and files too large to read.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <ostream>
#include <set>
#include <string>
#include <string_view>

#include "content/level_table.h"
#include "records/stack_type.h"

namespace brimtol {
namespace {

// Three steps up from this source file (content, tests, then the project's root), so the test
// needs no path passed in. `__FILE__` is the path given to the compiler; a relative one would be
// looked up from the folder the test runs in.
const std::filesystem::path kShippedTable =
    std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "content" /
    "levels.json";

// Two entries, the first with two ring groups, every value distinct, so a field read into the
// wrong property or from the wrong entry shows.
constexpr std::string_view kGoodTable = R"({"levels": [
  {"minLevel": 1, "maxLevel": 3,
   "playerColor": "#FF3B6B", "deadlyPartColor": "#1b1b2f",
   "backgroundTopColor": "#FFF4E0", "backgroundBottomColor": "#FFD6B880",
   "minCenterPillarRotatingSpeed": 20, "maxCenterPillarRotatingSpeed": 32.5,
   "minCenterPillarRotatingTime": 3.5, "maxCenterPillarRotatingTime": 6,
   "stacks": [
     {"minStackNumber": 7, "maxStackNumber": 9, "stackType": "STACK_8_PARTS",
      "stackColor": "#1FAFA3", "firstStackAngle": 0, "rotationChangeAmount": 4,
      "listIndexOfDeadlyPart": []},
     {"minStackNumber": 6, "maxStackNumber": 6, "stackType": "STACK_12_PARTS",
      "stackColor": "#4C6EF5", "firstStackAngle": 120.5, "rotationChangeAmount": -6,
      "listIndexOfDeadlyPart": [0, 5]}]},
  {"minLevel": 3, "maxLevel": 2147483647,
   "playerColor": "#FFFFFF", "deadlyPartColor": "#121218",
   "backgroundTopColor": "#FFEBD6", "backgroundBottomColor": "#FFB3A0",
   "minCenterPillarRotatingSpeed": 75, "maxCenterPillarRotatingSpeed": 120,
   "minCenterPillarRotatingTime": 1.5, "maxCenterPillarRotatingTime": 2.6,
   "stacks": [
     {"minStackNumber": 8, "maxStackNumber": 10, "stackType": "STACK_6_PARTS",
      "stackColor": "#FF006E", "firstStackAngle": 320, "rotationChangeAmount": 13,
      "listIndexOfDeadlyPart": [0, 1]}]}
]})";

// The tests compare colours with ==, so this has to give the very floats expected from the loader:
// 0xFF gives 1.0 and 0x80 gives 128 / 255, about 0.502. Alpha is full when left out, matching a
// six-digit colour.
constexpr engine::Color Rgba(int r, int g, int b, int a = 255) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

// The longest run of neighbouring safe slices, going round the ring.
int LongestSafeRun(int parts, const std::vector<int>& deadly) {
    const std::set<int> deadlySet(deadly.begin(), deadly.end());
    int longest = 0;
    int run = 0;
    // Two laps let a run cross from the last slice to the first. With 6 slices and slice 2 deadly,
    // one lap sees only 3, 4, 5, a run of 3; the second lap carries on through 0 and 1 for the
    // true 5.
    for (int i = 0; i < 2 * parts; ++i) {
        run = deadlySet.count(i % parts) != 0 ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    // With no deadly slice the run grows through both laps, 12 for a ring of 6, so it is cut back
    // to the ring's size.
    return std::min(longest, parts);
}

// Parse takes entries whose ranges overlap (a case below accepts 1000 copies of one), so the rule
// that ranges follow on without gap or overlap is held here, for the shipped table. Each ring
// group must also keep two limits: at most a third of its slices deadly, and one unbroken safe
// stretch of at least half the ring.
TEST(LevelTableTest, ShippedTableCoversEveryLevelOnceAndKeepsHalfOfEveryRingSafe) {
    const std::vector<LevelConfig> table = LevelTable::LoadEmbedded();
    ASSERT_FALSE(table.empty());
    int nextLevel = 1;
    for (const LevelConfig& entry : table) {
        // An entry's upper level is exclusive and is the next one's first: ranges 1 to 3 and 3 to
        // 10 meet, while 1 to 3 and 4 to 10 would leave out level 3.
        EXPECT_EQ(entry.MinLevel(), nextLevel) << "gap or overlap";
        nextLevel = entry.MaxLevel();
        EXPECT_FALSE(entry.ListStackConfig().empty()) << "entry from " << entry.MinLevel();
        for (const StackConfig& group : entry.ListStackConfig()) {
            const int parts = PartCount(group.StackType());
            // A part count of 0 would let a group with no deadly slices pass both limits below, so
            // the test stops here.
            ASSERT_GT(parts, 0);
            const std::vector<int>& deadly = *group.ListIndexOfDeadlyPart();
            // Multiplying avoids the rounding of integer division. For 12 slices 4 deadly ones
            // pass (12 <= 12) and 5 fail; for 8 slices the most is 2.
            EXPECT_LE(3 * static_cast<int>(deadly.size()), parts);
            // The safe slices must lie side by side: in a ring of 8 with 0 and 4 deadly, six are
            // safe but the longest run is 3, and 6 >= 8 fails.
            EXPECT_GE(2 * LongestSafeRun(parts, deadly), parts)
                << "entry from " << entry.MinLevel() << ", " << StackTypeName(group.StackType());
        }
    }
    // The last range has to end at the largest int, or high levels would match no entry.
    EXPECT_EQ(nextLevel, std::numeric_limits<int>::max());
}

// Fails when the built-in copy and content/levels.json have drifted apart, for instance after an
// edit to the file that did not reach the build. It compares the counts and a sample of fields,
// not whole entries.
TEST(LevelTableTest, EmbeddedTableIsTheShippedFile) {
    const std::vector<LevelConfig> embedded = LevelTable::LoadEmbedded();
    const std::vector<LevelConfig> file = LevelTable::LoadFile(kShippedTable);
    ASSERT_EQ(embedded.size(), file.size());
    for (std::size_t i = 0; i < file.size(); ++i) {
        EXPECT_EQ(embedded[i].MinLevel(), file[i].MinLevel());
        EXPECT_EQ(embedded[i].PlayerColor(), file[i].PlayerColor());
        EXPECT_EQ(embedded[i].MaxCenterPillarRotatingSpeed(),
                  file[i].MaxCenterPillarRotatingSpeed());
        ASSERT_EQ(embedded[i].ListStackConfig().size(), file[i].ListStackConfig().size());
        for (std::size_t j = 0; j < file[i].ListStackConfig().size(); ++j) {
            const StackConfig& a = embedded[i].ListStackConfig()[j];
            const StackConfig& b = file[i].ListStackConfig()[j];
            EXPECT_EQ(a.MinStackNumber(), b.MinStackNumber());
            EXPECT_EQ(a.StackColor(), b.StackColor());
            EXPECT_EQ(*a.ListIndexOfDeadlyPart(), *b.ListIndexOfDeadlyPart());
        }
    }
}

TEST(LevelTableTest, GoodEntryReachesEveryProperty) {
    const std::vector<LevelConfig> table = LevelTable::Parse(kGoodTable, "good.json");
    ASSERT_EQ(table.size(), 2u);
    const LevelConfig& entry = table[0];
    EXPECT_EQ(entry.MinLevel(), 1);
    EXPECT_EQ(entry.MaxLevel(), 3);
    EXPECT_EQ(entry.PlayerColor(), Rgba(0xFF, 0x3B, 0x6B));
    // This colour is written with small letters in the text, so both letter cases of hex digits
    // are covered.
    EXPECT_EQ(entry.DeadlyPartColor(), Rgba(0x1B, 0x1B, 0x2F));
    EXPECT_EQ(entry.MinCenterPillarRotatingSpeed(), 20.0f);
    EXPECT_EQ(entry.MaxCenterPillarRotatingSpeed(), 32.5f);
    EXPECT_EQ(entry.MinCenterPillarRotatingTime(), 3.5f);
    EXPECT_EQ(entry.MaxCenterPillarRotatingTime(), 6.0f);

    const auto background = entry.BackgroundSprite();
    ASSERT_NE(background, nullptr);
    // The name comes from the entry's place in the table, counted from 0, and not from its levels.
    EXPECT_EQ(background->name, "background-0");
    EXPECT_EQ(background->topColor, Rgba(0xFF, 0xF4, 0xE0));
    // Eight digits carry an alpha byte last: 0x80 here, where the six-digit colours get 0xFF.
    EXPECT_EQ(background->bottomColor, Rgba(0xFF, 0xD6, 0xB8, 0x80));
    EXPECT_TRUE(background->rgba.empty());
    EXPECT_EQ(table[1].BackgroundSprite()->name, "background-1");
    EXPECT_EQ(table[1].MaxLevel(), std::numeric_limits<int>::max());

    ASSERT_EQ(entry.ListStackConfig().size(), 2u);
    const StackConfig& first = entry.ListStackConfig()[0];
    EXPECT_EQ(first.MinStackNumber(), 7);
    EXPECT_EQ(first.MaxStackNumber(), 9);
    // An empty list in the text still gives a list object, not null; the shipped-table test above
    // follows this pointer without a check.
    ASSERT_NE(first.ListIndexOfDeadlyPart(), nullptr);
    EXPECT_TRUE(first.ListIndexOfDeadlyPart()->empty());
    const StackConfig& second = entry.ListStackConfig()[1];
    EXPECT_EQ(second.MinStackNumber(), 6);
    EXPECT_EQ(second.MaxStackNumber(), 6);
    EXPECT_EQ(second.StackType(), StackType::STACK_12_PARTS);
    EXPECT_EQ(second.StackColor(), Rgba(0x4C, 0x6E, 0xF5));
    EXPECT_EQ(second.FirstStackAngle(), 120.5f);
    EXPECT_EQ(second.RotationChangeAmount(), -6);
    EXPECT_EQ(*second.ListIndexOfDeadlyPart(), (std::vector<int>{0, 5}));
    // Copies of the entry hand out the same list object, as generated groups expect.
    const LevelConfig copy = entry;
    // Compares the two pointers themselves, so a copy that duplicated the list would fail even
    // with equal contents.
    EXPECT_EQ(copy.ListStackConfig()[1].ListIndexOfDeadlyPart(), second.ListIndexOfDeadlyPart());
}

// Each case is the good table changed by one JSON Patch or by `edit`, or a whole text; an empty
// `expected` means the table is accepted.
struct TableCase {
    // A non-empty `text` is used as it stands and the other two ways are skipped; otherwise the
    // patch is applied first and `edit` after it. Every field has a default, so a case names only
    // what it needs, but designated initialisers must keep this order. The views point at string
    // literals, which outlive the tests.
    std::string_view patch = "";
    std::string_view text = "";
    void (*edit)(nlohmann::json& table) = nullptr;
    std::string_view expected = "";
};

// `count` copies of the array's first element.
void Repeat(nlohmann::json& array, std::size_t count) {
    // Copied before the array is emptied, since a reference into it would dangle. In the cases
    // below, 101 copies of the first ring group sum to 909 rings, under the 1000 an entry may
    // have, so their refusal comes from the limit of 100 groups alone.
    const nlohmann::json first = array.at(0);
    array = nlohmann::json::array();
    for (std::size_t i = 0; i < count; ++i) {
        array.push_back(first);
    }
}

// Entry and group numbers count from 0, and each message is matched whole, so a reworded error in
// the loader needs its case changed too. Some limits are tried on both sides: 500 rings in a group
// pass and 501 fail. Other cases single out one rule: times of -2 and -1 are in order, so only the
// rule that they be above 0 refuses them, and groups of 500, 450 and 500 each keep their own limit
// but sum to 1450. Values a patch leaves alone must stay valid, or another message could come
// first.
const TableCase kCases[] = {
    // Types and ranges of numbers.
    {.patch = R"([{"op": "replace", "path": "/levels/0/minLevel", "value": 1.5}])",
     .expected = "t.json: entry 0: minLevel: must be an integer, not 1.5"},
    {.patch = R"([{"op": "replace", "path": "/levels/1/maxLevel", "value": "3"}])",
     .expected = R"(t.json: entry 1: maxLevel: must be an integer, not "3")"},
    {.patch = R"([{"op": "replace", "path": "/levels/1/maxLevel", "value": 2147483648}])",
     .expected = "t.json: entry 1: maxLevel: must fit in 32 bits, not 2147483648"},
    {.patch = R"([{"op": "replace", "path": "/levels/0/minLevel", "value": -2147483649}])",
     .expected = "t.json: entry 0: minLevel: must fit in 32 bits, not -2147483649"},
    {.patch = R"([{"op": "replace", "path": "/levels/0/stacks/1/rotationChangeAmount",
                   "value": 2.0}])",
     .expected = "t.json: entry 0: stacks[1].rotationChangeAmount: must be an integer, not 2.0"},
    {.patch = R"([{"op": "replace", "path": "/levels/0/maxCenterPillarRotatingSpeed",
                   "value": "fast"}])",
     .expected = R"(t.json: entry 0: maxCenterPillarRotatingSpeed: must be a number, not "fast")"},
    {.patch = R"([{"op": "replace", "path": "/levels/0/stacks/0/firstStackAngle",
                   "value": 1e39}])",
     .expected = "t.json: entry 0: stacks[0].firstStackAngle: must fit in a float, not 1e+39"},
    {.patch = R"([{"op": "add", "path": "/levels/0/stacks/1/listIndexOfDeadlyPart/-",
                   "value": "1"}])",
     .expected =
         R"(t.json: entry 0: stacks[1].listIndexOfDeadlyPart[2]: must be an integer, not "1")"},
    {.patch = R"([{"op": "replace", "path": "/levels/0/stacks/1/listIndexOfDeadlyPart",
                   "value": 3}])",
     .expected =
         "t.json: entry 0: stacks[1].listIndexOfDeadlyPart: must be an array of integers, not 3"},
    // Colours.
    {.patch = R"([{"op": "replace", "path": "/levels/0/playerColor", "value": "#FF3B6"}])",
     .expected =
         R"(t.json: entry 0: playerColor: must be a colour "#RRGGBB" or "#RRGGBBAA", not "#FF3B6")"},
    {.patch = R"([{"op": "replace", "path": "/levels/1/backgroundTopColor",
                   "value": "FFEBD6"}])",
     .expected = R"(t.json: entry 1: backgroundTopColor: must be a colour "#RRGGBB" or )"
                 R"("#RRGGBBAA", not "FFEBD6")"},
    {.patch = R"([{"op": "replace", "path": "/levels/0/stacks/0/stackColor",
                   "value": "#1FAFAG"}])",
     .expected = R"(t.json: entry 0: stacks[0].stackColor: must be a colour "#RRGGBB" or )"
                 R"("#RRGGBBAA", not "#1FAFAG")"},
    {.patch = R"([{"op": "replace", "path": "/levels/0/deadlyPartColor", "value": 1}])",
     .expected = R"(t.json: entry 0: deadlyPartColor: must be a colour "#RRGGBB" or )"
                 R"("#RRGGBBAA", not 1)"},
    // Bounds that must be in order.
    {.patch = R"([{"op": "replace", "path": "/levels/0/maxLevel", "value": 1}])",
     .expected = "t.json: entry 0: minLevel: must be less than maxLevel (1), not 1"},
    {.patch = R"([{"op": "replace", "path": "/levels/0/stacks/0/minStackNumber", "value": 10}])",
     .expected =
         "t.json: entry 0: stacks[0].minStackNumber: must not exceed maxStackNumber (9), not 10"},
    {.patch = R"([{"op": "replace", "path": "/levels/1/minCenterPillarRotatingSpeed",
                   "value": 121}])",
     .expected = "t.json: entry 1: minCenterPillarRotatingSpeed: must not exceed "
                 "maxCenterPillarRotatingSpeed (120), not 121"},
    {.patch = R"([{"op": "replace", "path": "/levels/1/minCenterPillarRotatingTime",
                   "value": 3}])",
     .expected = "t.json: entry 1: minCenterPillarRotatingTime: must not exceed "
                 "maxCenterPillarRotatingTime (2.6), not 3"},
    {.patch = R"([{"op": "replace", "path": "/levels/0/minCenterPillarRotatingTime",
                   "value": 0}])",
     .expected = "t.json: entry 0: minCenterPillarRotatingTime: must be greater than 0, not 0"},
    {.patch = R"([{"op": "replace", "path": "/levels/0/minCenterPillarRotatingTime", "value": -2},
                  {"op": "replace", "path": "/levels/0/maxCenterPillarRotatingTime", "value": -1}])",
     .expected = "t.json: entry 0: minCenterPillarRotatingTime: must be greater than 0, not -2"},
    {.patch = R"([{"op": "replace", "path": "/levels/0/stacks/1/minStackNumber", "value": -1}])",
     .expected = "t.json: entry 0: stacks[1].minStackNumber: must be 0 or more, not -1"},
    // Ring kinds.
    {.patch = R"([{"op": "replace", "path": "/levels/1/stacks/0/stackType",
                   "value": "STACK_7_PARTS"}])",
     .expected = "t.json: entry 1: stacks[0].stackType: must be one of STACK_6_PARTS, "
                 "STACK_8_PARTS, STACK_10_PARTS, STACK_12_PARTS, STACK_16_PARTS, not "
                 R"("STACK_7_PARTS")"},
    // Missing, misspelt and repeated fields.
    {.patch = R"([{"op": "remove", "path": "/levels/0/backgroundBottomColor"}])",
     .expected = "t.json: entry 0: backgroundBottomColor: missing"},
    {.patch = R"([{"op": "remove", "path": "/levels/0/stacks/1/listIndexOfDeadlyPart"}])",
     .expected = "t.json: entry 0: stacks[1].listIndexOfDeadlyPart: missing"},
    {.patch = R"([{"op": "move", "from": "/levels/1/playerColor",
                   "path": "/levels/1/playerColour"}])",
     .expected = "t.json: entry 1: playerColour: unknown field"},
    {.patch = R"([{"op": "add", "path": "/levels/0/stacks/0/color", "value": "#FFFFFF"}])",
     .expected = "t.json: entry 0: stacks[0].color: unknown field"},
    {.text = R"({"levels": [{}, {"minLevel": 1, "maxLevel": 3, "minLevel": 2}]})",
     .expected = "t.json: entry 1: minLevel: given twice"},
    {.text = R"({"levels": [{"stacks": [{}, {"stackType": "A", "stackType": "B"}]}]})",
     .expected = "t.json: entry 0: stacks[1].stackType: given twice"},
    // A fault inside a field's value is reported at the field, however deep it lies.
    {.text = R"({"levels": [{"stacks": [{"listIndexOfDeadlyPart":
                   {"a": {"b": {"c": {"d": 1, "d": 2}}}}}]}]})",
     .expected = "t.json: entry 0: stacks[0].listIndexOfDeadlyPart.a: given twice"},
    // A key is named as written only when it is short and printable.
    {.text = R"({"levels": [{"\u001b[2Jred": 1}]})",
     .expected = R"(t.json: entry 0: "\u001b[2Jred": unknown field)"},
    {.text = R"({"levels": [{"stackType\u007f": 1}]})",
     .expected = R"(t.json: entry 0: "stackType\u007f": unknown field)"},
    {.patch = R"([{"op": "replace", "path": "/levels/0/stacks/0/stackType",
                   "value": "STACK\u009b8"}])",
     .expected = "t.json: entry 0: stacks[0].stackType: must be one of STACK_6_PARTS, "
                 "STACK_8_PARTS, STACK_10_PARTS, STACK_12_PARTS, STACK_16_PARTS, not "
                 R"("STACK\u009b8")"},
    {.edit = [](nlohmann::json& t) { t["levels"][0][std::string(100, 'k')] = 1; },
     .expected = R"(t.json: entry 0: "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk...: unknown field)"},
    // The shape of the table.
    {.patch = R"([{"op": "replace", "path": "", "value": [1, 2]}])",
     .expected = R"(t.json: must be an object with a "levels" array, not an array)"},
    {.patch = R"([{"op": "move", "from": "/levels", "path": "/level"}])",
     .expected = "t.json: level: unknown field"},
    {.patch = R"([{"op": "replace", "path": "/levels", "value": {}}])",
     .expected = "t.json: levels: must be an array of entries, not an object"},
    {.text = "{}", .expected = "t.json: levels: missing"},
    {.patch = R"([{"op": "replace", "path": "/levels/1", "value": 5}])",
     .expected = "t.json: entry 1: must be an object, not 5"},
    {.patch = R"([{"op": "replace", "path": "/levels/0/stacks", "value": {}}])",
     .expected = "t.json: entry 0: stacks: must be an array of ring groups, not an object"},
    {.patch = R"([{"op": "replace", "path": "/levels/0/stacks/1", "value": "ring"}])",
     .expected = R"(t.json: entry 0: stacks[1]: must be an object, not "ring")"},
    // Every level has rings: an empty table, or an entry whose groups may all come out empty,
    // would play levels that are over before they begin.
    {.text = R"({"levels": []})", .expected = "t.json: levels: must hold at least one entry"},
    {.patch = R"([{"op": "replace", "path": "/levels/1/stacks", "value": []}])",
     .expected = "t.json: entry 1: stacks: must give every level at least one ring (the sum of "
                 "their minStackNumber), not 0"},
    {.patch = R"([{"op": "replace", "path": "/levels/0/stacks/0/minStackNumber", "value": 0},
                  {"op": "replace", "path": "/levels/0/stacks/1/minStackNumber", "value": 0}])",
     .expected = "t.json: entry 0: stacks: must give every level at least one ring (the sum of "
                 "their minStackNumber), not 0"},
    {.patch = R"([{"op": "replace", "path": "/levels/0/stacks/0/minStackNumber", "value": 0},
                  {"op": "replace", "path": "/levels/0/stacks/1/minStackNumber", "value": 1}])"},
    // A deadly slice number is one of its ring's slices, counted from 0.
    {.patch = R"([{"op": "replace", "path": "/levels/0/stacks/1/listIndexOfDeadlyPart",
                   "value": [0, 99]}])",
     .expected = "t.json: entry 0: stacks[1].listIndexOfDeadlyPart[1]: must be from 0 to 11 (the "
                 "slices of a STACK_12_PARTS ring), not 99"},
    {.patch = R"([{"op": "replace", "path": "/levels/1/stacks/0/listIndexOfDeadlyPart",
                   "value": [-1]}])",
     .expected = "t.json: entry 1: stacks[0].listIndexOfDeadlyPart[0]: must be from 0 to 5 (the "
                 "slices of a STACK_6_PARTS ring), not -1"},
    {.patch = R"([{"op": "replace", "path": "/levels/1/stacks/0/listIndexOfDeadlyPart",
                   "value": [5, 6]}])",
     .expected = "t.json: entry 1: stacks[0].listIndexOfDeadlyPart[1]: must be from 0 to 5 (the "
                 "slices of a STACK_6_PARTS ring), not 6"},
    {.patch = R"([{"op": "replace", "path": "/levels/0/stacks/1/listIndexOfDeadlyPart",
                   "value": [0, 11]},
                  {"op": "replace", "path": "/levels/1/stacks/0/listIndexOfDeadlyPart",
                   "value": [5]}])"},
    // Bounds no sane design comes near: past them a level takes seconds to build or its
    // pillar can no longer turn.
    {.patch = R"([{"op": "replace", "path": "/levels/0/stacks/0/maxStackNumber",
                   "value": 100000}])",
     .expected = "t.json: entry 0: stacks[0].maxStackNumber: must be at most 500, not 100000"},
    {.patch = R"([{"op": "replace", "path": "/levels/0/stacks/0/maxStackNumber", "value": 500},
                  {"op": "replace", "path": "/levels/0/stacks/1/minStackNumber", "value": 500},
                  {"op": "replace", "path": "/levels/0/stacks/1/maxStackNumber", "value": 500}])"},
    {.patch = R"([{"op": "replace", "path": "/levels/0/stacks/0/maxStackNumber", "value": 500},
                  {"op": "replace", "path": "/levels/0/stacks/1/maxStackNumber", "value": 501}])",
     .expected = "t.json: entry 0: stacks[1].maxStackNumber: must be at most 500, not 501"},
    {.patch = R"([{"op": "replace", "path": "/levels/0/stacks/0/maxStackNumber", "value": 500},
                  {"op": "replace", "path": "/levels/0/stacks/1/maxStackNumber", "value": 450},
                  {"op": "copy", "from": "/levels/0/stacks/0", "path": "/levels/0/stacks/-"}])",
     .expected = "t.json: entry 0: stacks: must hold at most 1000 rings in all (the sum of their "
                 "maxStackNumber), not 1450"},
    {.edit = [](nlohmann::json& t) { Repeat(t["levels"][0]["stacks"], 100); }},
    {.edit = [](nlohmann::json& t) { Repeat(t["levels"][0]["stacks"], 101); },
     .expected = "t.json: entry 0: stacks: must hold at most 100 ring groups, not 101"},
    {.edit = [](nlohmann::json& t) { Repeat(t["levels"], 1000); }},
    // No array or object of a table holds more than 1000 values: the parse stops at the next.
    {.edit = [](nlohmann::json& t) { Repeat(t["levels"], 1001); },
     .expected = "t.json: levels: must hold at most 1000 values"},
    {.edit =
         [](nlohmann::json& t) {
             // 100,000 indices break two limits, 16 for this list and 1000 for any array. The
             // message expected is the one for 1000, since that count is held during the parse,
             // before the list is looked at as indices.
             t["levels"][0]["stacks"][1]["listIndexOfDeadlyPart"] = std::vector<int>(100000, 1);
         },
     .expected = "t.json: entry 0: stacks[1].listIndexOfDeadlyPart: must hold at most 1000 values"},
    // Nor more than 150,000 values in all, nor more than 4 MiB of text.
    {.edit =
         [](nlohmann::json& t) {
             // No single array here holds more than 1000 values, but 200 lists of 1000 make
             // 200,000 in all, so it is the total of 150,000 that stops the parse.
             t["levels"][0]["stacks"][0]["listIndexOfDeadlyPart"] =
                 std::vector<std::vector<int>>(200, std::vector<int>(1000, 1));
         },
     .expected = "t.json: must hold at most 150000 values in all (numbers, strings, arrays and "
                 "objects)"},
    {.edit = [](nlohmann::json& t) { t["levels"][0]["playerColor"] = std::string(5 << 20, 'x'); },
     .expected = "t.json: must be at most 4194304 bytes (4 MiB)"},
    {.edit =
         [](nlohmann::json& t) {
             // Sixteen is accepted though the ring has 12 slices: the limit counts indices, and
             // the same index may be repeated.
             t["levels"][0]["stacks"][1]["listIndexOfDeadlyPart"] = std::vector<int>(16, 1);
         }},
    {.edit =
         [](nlohmann::json& t) {
             t["levels"][0]["stacks"][1]["listIndexOfDeadlyPart"] = std::vector<int>(17, 1);
         },
     .expected = "t.json: entry 0: stacks[1].listIndexOfDeadlyPart: must hold at most 16 indices, "
                 "not 17"},
    {.patch = R"([{"op": "replace", "path": "/levels/1/maxCenterPillarRotatingSpeed",
                   "value": 3e38}])",
     .expected =
         "t.json: entry 1: maxCenterPillarRotatingSpeed: must be from 0 to 1000, not 3e+38"},
    {.patch = R"([{"op": "replace", "path": "/levels/0/minCenterPillarRotatingSpeed",
                   "value": -5}])",
     .expected = "t.json: entry 0: minCenterPillarRotatingSpeed: must be from 0 to 1000, not -5"},
    {.patch = R"([{"op": "replace", "path": "/levels/0/minCenterPillarRotatingSpeed", "value": 0},
                  {"op": "replace", "path": "/levels/0/maxCenterPillarRotatingSpeed",
                   "value": 1000},
                  {"op": "replace", "path": "/levels/0/maxCenterPillarRotatingTime",
                   "value": 3600}])"},
    {.patch = R"([{"op": "replace", "path": "/levels/0/maxCenterPillarRotatingTime",
                   "value": 1e30}])",
     .expected = "t.json: entry 0: maxCenterPillarRotatingTime: must be at most 3600, not 1e+30"},
    {.patch = R"([{"op": "replace", "path": "/levels/0/stacks/1/firstStackAngle", "value": -360},
                  {"op": "replace", "path": "/levels/0/stacks/1/rotationChangeAmount",
                   "value": 360}])"},
    {.patch = R"([{"op": "replace", "path": "/levels/0/stacks/1/firstStackAngle",
                   "value": 1e30}])",
     .expected = "t.json: entry 0: stacks[1].firstStackAngle: must be from -360 to 360, not 1e+30"},
    {.patch = R"([{"op": "replace", "path": "/levels/1/stacks/0/rotationChangeAmount",
                   "value": -2147483648}])",
     .expected = "t.json: entry 1: stacks[0].rotationChangeAmount: must be from -360 to 360, not "
                 "-2147483648"},
};

// GoogleTest finds this overload through the type's namespace and prints a case by its expected
// message, where it would otherwise dump the struct's raw bytes.
void PrintTo(const TableCase& c, std::ostream* out) {
    *out << (c.expected.empty() ? "accepted" : c.expected);
}

class LevelTableCaseTest : public testing::TestWithParam<TableCase> {};

TEST_P(LevelTableCaseTest, GivesTheExpectedVerdict) {
    const TableCase& c = GetParam();
    std::string text(c.text);
    if (text.empty()) {
        // Parsed afresh for each case, so one case's changes cannot reach the next.
        nlohmann::json table = nlohmann::json::parse(kGoodTable);
        if (!c.patch.empty()) {
            // `patch` returns a changed copy, and throws when an operation needs a path that does
            // not exist, so a mistyped path fails the case and does not pass as an unchanged
            // table.
            table = table.patch(nlohmann::json::parse(c.patch));
        }
        if (c.edit != nullptr) {
            c.edit(table);
        }
        // Parse takes text, so the table is written out again. A JSON object in memory keeps one
        // value per key, which is why cases with a repeated field give their whole text. The
        // writing keeps 2.0 apart from 2, and puts U+009B out as raw bytes, so the escape in that
        // case's message is made by the loader.
        text = table.dump();
    }
    if (c.expected.empty()) {
        // An accepted case checks only that nothing is thrown, not what the entries hold;
        // GoodEntryReachesEveryProperty looks at values.
        EXPECT_NO_THROW(LevelTable::Parse(text, "t.json"));
        return;
    }
    try {
        LevelTable::Parse(text, "t.json");
        ADD_FAILURE() << "accepted; expected: " << c.expected;
    } catch (const LevelTableError& error) {
        // The whole message has to match, field path and shown value included. An exception of
        // another type passes this handler by, and GoogleTest reports it as a failure.
        EXPECT_EQ(std::string(error.what()), c.expected);
    }
}

// Makes one test per case, numbered from 0 in the order of the array, so a case put in the middle
// shifts the numbers after it.
INSTANTIATE_TEST_SUITE_P(Cases, LevelTableCaseTest, testing::ValuesIn(kCases));

TEST(LevelTableTest, DeeplyNestedTablesAreRefusedWithoutWalkingThem) {
    // The brackets balance and the text is about 200 KB, well below the 4 MiB limit, so neither
    // syntax nor size can explain a refusal. A loader that called itself once per level could run
    // out of stack on it.
    const std::string deep =
        R"({"levels": [{"stacks": )" + std::string(100000, '[') + std::string(100000, ']') + "}]}";
    try {
        LevelTable::Parse(deep, "deep.json");
        ADD_FAILURE() << "accepted 100,000 nested arrays";
    } catch (const LevelTableError& error) {
        EXPECT_TRUE(std::string(error.what()).starts_with("deep.json: entry 0: stacks"))
            << error.what();
        EXPECT_NE(std::string(error.what()).find("nested deeper than 64 levels"), std::string::npos)
            << error.what();
        // Echoing the refused value would put up to 200,000 brackets into the message.
        EXPECT_LT(std::string(error.what()).size(), 200u) << "the message shows no value";
    }
}

TEST(LevelTableTest, InvalidJsonAndUnreadableFilesAreNamed) {
    try {
        LevelTable::Parse(R"({"levels": [)", "broken.json");
        ADD_FAILURE() << "accepted broken JSON";
    } catch (const LevelTableError& error) {
        // The text ends after its 12th character, the opening bracket, so the missing rest is
        // noticed at column 13, counted from 1.
        EXPECT_EQ(std::string(error.what()), "broken.json: invalid JSON at line 1, column 13");
    }
    // The test depends on no file of this name being in the temporary folder, as it does not
    // remove one first.
    const std::filesystem::path missing =
        std::filesystem::temp_directory_path() / "brimtol-no-such-levels.json";
    try {
        LevelTable::LoadFile(missing);
        ADD_FAILURE() << "loaded a file that does not exist";
    } catch (const LevelTableError& error) {
        EXPECT_EQ(std::string(error.what()), missing.string() + ": cannot be opened");
    }
}

// A file larger than any table is refused by its size before it is read, and one that tells no
// size (a device, a pipe) once its text passes the bound: neither is taken into memory.
TEST(LevelTableTest, FilesLargerThanAnyTableAreRefusedUnread) {
    const std::filesystem::path huge =
        std::filesystem::temp_directory_path() / "brimtol-huge-levels.json";
    // The statement closes the stream, so the good text is written out before the size is changed.
    // The file begins with a valid table and is refused for its size all the same.
    std::ofstream(huge) << kGoodTable;
    std::filesystem::resize_file(huge, std::uintmax_t{1} << 30);  // sparse: a gigabyte of zeros
    // The first file tells its size of 2^30 bytes, 256 times the limit. /dev/zero has no end, so a
    // loader that read on to the end of it would never return; reading has to stop once past the
    // limit.
    for (const std::filesystem::path& file : {huge, std::filesystem::path("/dev/zero")}) {
        try {
            LevelTable::LoadFile(file);
            ADD_FAILURE() << "loaded " << file;
        } catch (const LevelTableError& error) {
            // Both files must give the same message. EXPECT lets the loop go on after a mismatch,
            // so the second file is still tried and the large one removed.
            EXPECT_EQ(std::string(error.what()),
                      file.string() + ": must be at most 4194304 bytes (4 MiB)");
        }
    }
    std::filesystem::remove(huge);
}

}  // namespace
}  // namespace brimtol
