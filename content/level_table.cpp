/*
 * Turns the text of a level table into LevelConfig records, or throws a LevelTableError at the
 * first fault it meets. ParseJson bounds and parses the text, then LevelTable::Parse walks it down
 * through ReadLevel, ReadStacks and ReadStack, passing Nodes that pair a JSON value with its
 * place. In an entry or ring group the field names are checked first, then each field is read with
 * its type, and only then are numbers compared, because those comparisons take it for granted that
 * the value is a number. Nodes refer to the parsed document and the file name, so both must
 * outlive them.
 */
#include "content/level_table.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "content/embedded_levels.h"
#include "engine/data/strict_json.h"
#include "engine/render/sprite.h"
#include "records/stack_type.h"

namespace brimtol {
namespace {

using Json = nlohmann::json;

// RequireFields takes these lists both as the names allowed and as the names required. A field
// added to a list must therefore also be read below, and tables without it are refused from then
// on.
constexpr std::string_view kTopFields[] = {"levels"};
constexpr std::string_view kLevelFields[] = {
    "minLevel",
    "maxLevel",
    "playerColor",
    "deadlyPartColor",
    "backgroundTopColor",
    "backgroundBottomColor",
    "minCenterPillarRotatingSpeed",
    "maxCenterPillarRotatingSpeed",
    "minCenterPillarRotatingTime",
    "maxCenterPillarRotatingTime",
    "stacks",
};
constexpr std::string_view kStackFields[] = {
    "minStackNumber",       "maxStackNumber",        "stackType", "stackColor", "firstStackAngle",
    "rotationChangeAmount", "listIndexOfDeadlyPart",
};

// A value as a message shows it: StrictJson::Describe's short JSON form, with DEL and the C1
// controls (U+0080 to U+009F) escaped as JSON escapes the others, so that no message carries a
// character a terminal would act on.
std::string Shown(const Json& value) {
    const std::string described = engine::StrictJson::Describe(value);
    std::string shown;
    for (std::size_t i = 0; i < described.size(); ++i) {
        const auto byte = static_cast<unsigned char>(described[i]);
        // The byte after the last one counts as 0, so a lone c2 at the end is copied as it stands.
        const auto next =
            i + 1 < described.size() ? static_cast<unsigned char>(described[i + 1]) : 0;
        if (byte == 0x7f || (byte == 0xc2 && next >= 0x80 && next <= 0x9f)) {
            const unsigned code = byte == 0x7f ? byte : next;
            // The code is at most 9f, so the escape is six characters, and its closing zero fits
            // as well.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", code);
            shown += escaped;
            // A C1 control took two bytes, so the second is skipped here; otherwise it would be
            // copied as a stray byte.
            i += byte == 0x7f ? 0 : 1;
        } else {
            shown += described[i];
        }
    }
    return shown;
}

// A key as a message may name it: as written when it is short and printable ASCII, else shown
// as a value is, so that no key can stretch a message or break it into lines.
std::string ShownKey(const std::string& key) {
    constexpr std::size_t kLongest = 40;
    const bool plain = !key.empty() && key.size() <= kLongest &&
                       std::all_of(key.begin(), key.end(), [](unsigned char c) {
                           // Quotes and backslashes send a key to the JSON form too, so a bare key
                           // in a message cannot be confused with a quoted one.
                           return c >= 0x20 && c < 0x7f && c != '"' && c != '\\';
                       });
    return plain ? key : Shown(Json(key));
}

// Where a value sits, spelled as a designer reads it: "entry 3: stacks[1].stackType".
class Location {
  public:
    // Key and Index leave this location alone and return a longer copy, so many fields can be
    // named from the same parent.
    Location Key(std::string_view key) const { return With(std::string(key)); }
    Location Index(std::size_t index) const { return With(index); }

    std::string Describe() const {
        std::string entry;
        std::size_t first = 0;
        // The first two steps become the entry number only when both are there. A path of just
        // "levels" stays "levels", one of "levels" and 3 gives "entry 3", and an empty path gives
        // an empty text, which Message leaves out.
        if (steps_.size() >= 2 && steps_[0] == Step(std::string("levels")) &&
            std::holds_alternative<std::size_t>(steps_[1])) {
            entry = "entry " + std::to_string(std::get<std::size_t>(steps_[1]));
            first = 2;
        }
        std::string field;
        for (std::size_t i = first; i < steps_.size(); ++i) {
            if (const auto* key = std::get_if<std::string>(&steps_[i])) {
                // The dot goes only between names: "stacks", 1, "stackType" grows as "stacks",
                // "stacks[1]", "stacks[1].stackType".
                field += (field.empty() ? "" : ".") + ShownKey(*key);
            } else {
                field += "[" + std::to_string(std::get<std::size_t>(steps_[i])) + "]";
            }
        }
        return entry.empty() || field.empty() ? entry + field : entry + ": " + field;
    }

  private:
    using Step = std::variant<std::string, std::size_t>;

    Location With(Step step) const {
        Location longer = *this;
        longer.steps_.push_back(std::move(step));
        return longer;
    }

    std::vector<Step> steps_;
};

std::string Message(const std::string& fileName, const Location& where,
                    const std::string& problem) {
    const std::string place = where.Describe();
    return fileName + ": " + (place.empty() ? "" : place + ": ") + problem;
}

// One value of the table with its place, so every refusal can name file, entry and field.
struct Node {
    // A reference into the parsed document: a child node's value lies inside its parent's, so
    // every node stays valid for as long as the root value does.
    const Json& value;
    const std::string& fileName;
    Location where;

    // The lookup throws the JSON library's own exception for an absent name, not a
    // LevelTableError, so RequireFields has to pass the object first.
    Node Field(std::string_view name) const {
        return {value.at(std::string(name)), fileName, where.Key(name)};
    }
    Node Element(std::size_t index) const {
        return {value.at(index), fileName, where.Index(index)};
    }
    // Never returns, so the code after a failed check can count on the checked value.
    [[noreturn]] void Fail(const std::string& problem) const {
        throw LevelTableError(Message(fileName, where, problem));
    }
};

// Carries the parser's path over into a Location, so that faults found while parsing are worded
// like those found by the checks below.
Location LocationOf(const engine::StrictJson::Path& path) {
    Location where;
    for (const engine::StrictJson::Step& step : path) {
        if (const auto* key = std::get_if<std::string>(&step)) {
            where = where.Key(*key);
        } else {
            where = where.Index(std::get<std::size_t>(step));
        }
    }
    return where;
}

// The first `steps` steps of a path: the field a fault lies in says where it is, and a path into
// a value nested inside that field would only stretch the message.
Location FieldOf(const engine::StrictJson::Path& path, std::ptrdiff_t steps) {
    // A path shorter than `steps` is taken whole. With 3 steps, a path of "levels", 3, "stacks", 1
    // is cut after "stacks" and reads "entry 3: stacks".
    return LocationOf(
        engine::StrictJson::Path(path.begin(), path.begin() + std::min(steps, std::ssize(path))));
}

// levels[i].stacks[j].listIndexOfDeadlyPart[k] is the deepest place a table has.
constexpr std::ptrdiff_t kDeepestField = 6;

LevelTableError TooLarge(const std::string& fileName) {
    // Shifting by 20 divides by 1,048,576, so the bound of 4,194,304 bytes also prints as 4 MiB. A
    // bound that is not a whole number of MiB would print rounded down.
    return LevelTableError(fileName + ": must be at most " +
                           std::to_string(LevelTable::kMostBytes) + " bytes (" +
                           std::to_string(LevelTable::kMostBytes >> 20) + " MiB)");
}

// The parse stops at the first value past a bound, so a giant table costs no more time or memory
// than that many values.
Json ParseJson(std::string_view jsonText, const std::string& fileName) {
    using Kind = engine::StrictJson::Error::Kind;
    // Checked here as well as in ReadFile, since Parse also takes text that never came from a
    // file.
    if (jsonText.size() > LevelTable::kMostBytes) {
        throw TooLarge(fileName);
    }
    const engine::StrictJson::Limits limits{.mostMembers = LevelTable::kMostEntries,
                                            .mostValues = LevelTable::kMostValues};
    try {
        return engine::StrictJson::Parse(jsonText, limits);
    } catch (const engine::StrictJson::Error& error) {
        // The parser's error knows the place but not the file, so each kind is reworded as a
        // LevelTableError. Syntax faults give line and column, because broken text has no
        // dependable field to name.
        switch (error.kind()) {
            case Kind::Syntax:
                throw LevelTableError(fileName + ": invalid JSON at line " +
                                      std::to_string(error.line()) + ", column " +
                                      std::to_string(error.column()));
            case Kind::RepeatedKey:
                throw LevelTableError(
                    Message(fileName, FieldOf(error.path(), kDeepestField), "given twice"));
            case Kind::TooDeep:
                // The field the nesting starts in says enough; its depth would fill the line.
                throw LevelTableError(Message(fileName, FieldOf(error.path(), 3),
                                              "nested deeper than " +
                                                  std::to_string(engine::StrictJson::kMaxDepth) +
                                                  " levels"));
            case Kind::NumberTooLarge:
                throw LevelTableError(Message(fileName, FieldOf(error.path(), kDeepestField),
                                              "a number too large for any type"));
            case Kind::TooManyMembers:
                throw LevelTableError(Message(
                    fileName, FieldOf(error.path(), kDeepestField),
                    "must hold at most " + std::to_string(LevelTable::kMostEntries) + " values"));
            case Kind::TooManyValues:
                throw LevelTableError(fileName + ": must hold at most " +
                                      std::to_string(LevelTable::kMostValues) +
                                      " values in all (numbers, strings, arrays and objects)");
        }
        // Reached only by a kind without a case above: the parser's error then goes on unchanged.
        // A new kind needs its own case to be reported with the file name.
        throw;
    }
}

// Refuses a non-object, any field not in `fields` (first, so a misspelt name is reported as
// itself rather than as the missing one), then any field of `fields` that is absent.
void RequireFields(const Node& object, std::span<const std::string_view> fields) {
    // The type comes first because the loops below look the value up by field name.
    if (!object.value.is_object()) {
        object.Fail("must be an object, not " + Shown(object.value));
    }
    for (const auto& [key, value] : object.value.items()) {
        if (std::find(fields.begin(), fields.end(), key) == fields.end()) {
            object.Field(key).Fail("unknown field");
        }
    }
    for (const std::string_view field : fields) {
        if (!object.value.contains(field)) {
            // The node is built by hand from the parent's value, since Field would throw on the
            // absent name before the message could be made. Only its place matters here.
            Node{object.value, object.fileName, object.where.Key(field)}.Fail("missing");
        }
    }
}

int ReadInt(const Node& node) {
    // A number held as floating point is refused even when it is whole, such as 3.0.
    if (!node.value.is_number_integer()) {
        node.Fail("must be an integer, not " + Shown(node.value));
    }
    // The JSON library keeps non-negative integers as unsigned, so these are compared unsigned.
    // Read as signed, 18446744073709551615 would turn into -1 and pass; compared this way it is
    // far above 2147483647 and is refused.
    const bool fits = node.value.is_number_unsigned()
                          ? node.value.get<std::uint64_t>() <=
                                static_cast<std::uint64_t>(std::numeric_limits<int>::max())
                          : node.value.get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                                node.value.get<std::int64_t>() <= std::numeric_limits<int>::max();
    if (!fits) {
        node.Fail("must fit in 32 bits, not " + Shown(node.value));
    }
    return static_cast<int>(node.value.get<std::int64_t>());
}

float ReadNumber(const Node& node) {
    if (!node.value.is_number()) {
        node.Fail("must be a number, not " + Shown(node.value));
    }
    const double number = node.value.get<double>();
    // Compared as a double before narrowing, because converting a value beyond the float range is
    // undefined: 1e39 is refused, the largest float being about 3.4e38. Values within range are
    // merely rounded.
    if (std::abs(number) > std::numeric_limits<float>::max()) {
        node.Fail("must fit in a float, not " + Shown(node.value));
    }
    return static_cast<float>(number);
}

// Two hex digits as a share of 255: "3B" is 59 and gives about 0.231. The outcome of the
// conversion is not looked at, so the caller must have checked the digits.
float HexByte(std::string_view digits) {
    unsigned byte = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), byte, 16);
    return static_cast<float>(byte) / 255.0f;
}

engine::Color ReadColour(const Node& node) {
    // The cast matters: isxdigit is undefined for a negative char, which a non-ASCII byte can be.
    const auto isHex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    const std::string text = node.value.is_string() ? node.value.get<std::string>() : "";
    // The length is tested first, so the first character and the range after it are sure to exist.
    // The lengths 7 and 9 are the "#" with six or eight digits.
    const bool wellFormed = (text.size() == 7 || text.size() == 9) && text[0] == '#' &&
                            std::all_of(text.begin() + 1, text.end(), isHex);
    if (!wellFormed) {
        node.Fail(R"(must be a colour "#RRGGBB" or "#RRGGBBAA", not )" + Shown(node.value));
    }
    const std::string_view hex = std::string_view(text).substr(1);
    // Alpha is optional and defaults to opaque: "#FF3B6B" gives 1, while "#FF3B6B80" gives 128 /
    // 255, about 0.5.
    const float alpha = hex.size() == 8 ? HexByte(hex.substr(6, 2)) : 1.0f;
    return {HexByte(hex.substr(0, 2)), HexByte(hex.substr(2, 2)), HexByte(hex.substr(4, 2)), alpha};
}

brimtol::StackType ReadStackType(const Node& node) {
    // A value that is no string and a name that is unknown both end as no type, so one message
    // serves both. That message spells the names out by hand and has to be kept in step with
    // StackTypeFromName.
    const auto stackType =
        node.value.is_string() ? StackTypeFromName(node.value.get<std::string>()) : std::nullopt;
    if (!stackType) {
        node.Fail(
            "must be one of STACK_6_PARTS, STACK_8_PARTS, STACK_10_PARTS, STACK_12_PARTS, "
            "STACK_16_PARTS, not " +
            Shown(node.value));
    }
    return *stackType;
}

std::vector<int> ReadIntList(const Node& node) {
    if (!node.value.is_array()) {
        node.Fail("must be an array of integers, not " + Shown(node.value));
    }
    std::vector<int> list;
    for (std::size_t i = 0; i < node.value.size(); ++i) {
        // Each element is read through its own node, so a bad one is named with its index, as in
        // "listIndexOfDeadlyPart[2]". Order and duplicates are kept, and an empty array gives an
        // empty list.
        list.push_back(ReadInt(node.Element(i)));
    }
    return list;
}

// For ranges whose upper end is not included: with both ends at 3 no value would be left, so equal
// ends are refused. Both fields must already have been read as numbers, and the fault is placed on
// the lower one.
void RequireLess(const Node& object, std::string_view low, std::string_view high) {
    const Node lowNode = object.Field(low);
    const Node highNode = object.Field(high);
    if (lowNode.value.get<double>() >= highNode.value.get<double>()) {
        lowNode.Fail("must be less than " + std::string(high) + " (" + Shown(highNode.value) +
                     "), not " + Shown(lowNode.value));
    }
}

// Like RequireLess, but equal ends pass, which is how a table asks for a fixed value.
void RequireNotAbove(const Node& object, std::string_view low, std::string_view high) {
    const Node lowNode = object.Field(low);
    const Node highNode = object.Field(high);
    if (lowNode.value.get<double>() > highNode.value.get<double>()) {
        lowNode.Fail("must not exceed " + std::string(high) + " (" + Shown(highNode.value) +
                     "), not " + Shown(lowNode.value));
    }
}

void RequireAtLeastZero(const Node& node) {
    if (node.value.get<double>() < 0.0) {
        node.Fail("must be 0 or more, not " + Shown(node.value));
    }
}

// Bounds print as whole numbers: "must be from -360 to 360".
std::string Whole(double bound) {
    // The cast drops any fraction, so bounds given to these checks should be whole; printing the
    // double itself would give "360.000000".
    return std::to_string(static_cast<long long>(bound));
}

void RequireAtMost(const Node& node, double most) {
    if (node.value.get<double>() > most) {
        node.Fail("must be at most " + Whole(most) + ", not " + Shown(node.value));
    }
}

// Both ends are allowed: with -360 and 360, an angle of exactly 360 passes.
void RequireWithin(const Node& node, double least, double most) {
    const double value = node.value.get<double>();
    if (value < least || value > most) {
        node.Fail("must be from " + Whole(least) + " to " + Whole(most) + ", not " +
                  Shown(node.value));
    }
}

// Refuses an array longer than `most` before any element of it is read.
void RequireAtMostElements(const Node& array, std::size_t most, const std::string& what) {
    // A value that is not an array is let through, so that its reader refuses it with a message
    // about its type.
    if (array.value.is_array() && array.value.size() > most) {
        array.Fail("must hold at most " + std::to_string(most) + " " + what + ", not " +
                   std::to_string(array.value.size()));
    }
}

// A phase of 0 s or less would never turn the pillar (and would flip it back at once).
void RequireAboveZero(const Node& node) {
    if (node.value.get<double>() <= 0.0) {
        node.Fail("must be greater than 0, not " + Shown(node.value));
    }
}

// A slice number past the ring's slices would colour none of them: a slip the designer is told of.
void RequireSlicesOf(const Node& indices, StackType stackType) {
    // Slices count from 0, so a ring of 8 parts takes 0 to 7 and refuses 8. The list must have
    // been through ReadIntList, as the elements are taken for integers here.
    const int parts = PartCount(stackType);
    for (std::size_t i = 0; i < indices.value.size(); ++i) {
        const Node index = indices.Element(i);
        const int slice = index.value.get<int>();
        if (slice < 0 || slice >= parts) {
            index.Fail("must be from 0 to " + std::to_string(parts - 1) + " (the slices of a " +
                       StackTypeName(stackType) + " ring), not " + Shown(index.value));
        }
    }
}

StackConfig ReadStack(const Node& group) {
    RequireFields(group, kStackFields);
    // Comes after the field names, since the field must exist, and before the reading below, so an
    // overlong list is turned away without building it.
    RequireAtMostElements(group.Field("listIndexOfDeadlyPart"), LevelTable::kMostDeadlyIndices,
                          "indices");
    // Initialisers run in the order written, so the first field of a wrong type is the one
    // reported. Once this is built every field has its proper type, which the range checks below
    // rely on.
    const StackConfig::Desc desc{
        .minStackNumber = ReadInt(group.Field("minStackNumber")),
        .maxStackNumber = ReadInt(group.Field("maxStackNumber")),
        .stackType = ReadStackType(group.Field("stackType")),
        .stackColor = ReadColour(group.Field("stackColor")),
        .firstStackAngle = ReadNumber(group.Field("firstStackAngle")),
        .rotationChangeAmount = ReadInt(group.Field("rotationChangeAmount")),
        .listIndexOfDeadlyPart = ReadIntList(group.Field("listIndexOfDeadlyPart")),
    };
    RequireAtLeastZero(group.Field("minStackNumber"));
    // Without this a group with 0 and -1 would be reported as a minimum above its maximum, rather
    // than as a negative maximum.
    RequireAtLeastZero(group.Field("maxStackNumber"));
    RequireAtMost(group.Field("maxStackNumber"), LevelTable::kMostRingsPerGroup);
    // This also bounds the minimum: it cannot exceed a maximum already held to kMostRingsPerGroup.
    RequireNotAbove(group, "minStackNumber", "maxStackNumber");
    RequireWithin(group.Field("firstStackAngle"), -LevelTable::kWidestAngle,
                  LevelTable::kWidestAngle);
    RequireWithin(group.Field("rotationChangeAmount"), -LevelTable::kWidestAngle,
                  LevelTable::kWidestAngle);
    // Needs the ring type, so it can only follow the reading of the whole group.
    RequireSlicesOf(group.Field("listIndexOfDeadlyPart"), desc.stackType);
    return StackConfig(desc);
}

std::vector<StackConfig> ReadStacks(const Node& stacks) {
    if (!stacks.value.is_array()) {
        stacks.Fail("must be an array of ring groups, not " + Shown(stacks.value));
    }
    RequireAtMostElements(stacks, LevelTable::kMostGroupsPerEntry, "ring groups");
    std::vector<StackConfig> list;
    // Each group is at most kMostRingsPerGroup, so the sums cannot overflow.
    int rings = 0;
    // Two sums with two purposes: the largest counts bound how big a level can get, the smallest
    // tell whether one could come out empty. Groups of 7 to 9 and 0 to 2 give 11 and 7, and pass
    // both checks.
    int fewestRings = 0;
    for (std::size_t i = 0; i < stacks.value.size(); ++i) {
        list.push_back(ReadStack(stacks.Element(i)));
        rings += list.back().MaxStackNumber();
        fewestRings += list.back().MinStackNumber();
    }
    // The bound per group is not enough alone: three groups of 400 each pass it, but their 1200
    // rings are refused here.
    if (rings > LevelTable::kMostRingsPerLevel) {
        stacks.Fail("must hold at most " + std::to_string(LevelTable::kMostRingsPerLevel) +
                    " rings in all (the sum of their maxStackNumber), not " +
                    std::to_string(rings));
    }
    // A level without rings would be over before it began.
    if (fewestRings < 1) {
        // An empty array ends here too, with a sum of 0, and so does an entry whose groups all
        // have a minimum of 0, even if their maximums are higher.
        stacks.Fail(
            "must give every level at least one ring (the sum of their minStackNumber), not " +
            std::to_string(fewestRings));
    }
    return list;
}

std::shared_ptr<const engine::Sprite> ReadBackground(const Node& entry, std::size_t index) {
    // Filled in while it can still be changed, then handed out as a pointer to const, so holders
    // of the sprite cannot alter it.
    auto sprite = std::make_shared<engine::Sprite>();
    sprite->name = "background-" + std::to_string(index);
    sprite->topColor = ReadColour(entry.Field("backgroundTopColor"));
    sprite->bottomColor = ReadColour(entry.Field("backgroundBottomColor"));
    return sprite;
}

// `index` is the entry's position in the table and serves only to name the background; the place
// in messages comes from `entry`.
LevelConfig ReadLevel(const Node& entry, std::size_t index) {
    RequireFields(entry, kLevelFields);
    // The ring groups are read and checked in full here, so a fault inside "stacks" is reported
    // before a wrong level range or speed of the same entry.
    const LevelConfig::Desc desc{
        .minLevel = ReadInt(entry.Field("minLevel")),
        .maxLevel = ReadInt(entry.Field("maxLevel")),
        .backgroundSprite = ReadBackground(entry, index),
        .playerColor = ReadColour(entry.Field("playerColor")),
        .deadlyPartColor = ReadColour(entry.Field("deadlyPartColor")),
        .backgroundTopColor = ReadColour(entry.Field("backgroundTopColor")),
        .minCenterPillarRotatingSpeed = ReadNumber(entry.Field("minCenterPillarRotatingSpeed")),
        .maxCenterPillarRotatingSpeed = ReadNumber(entry.Field("maxCenterPillarRotatingSpeed")),
        .minCenterPillarRotatingTime = ReadNumber(entry.Field("minCenterPillarRotatingTime")),
        .maxCenterPillarRotatingTime = ReadNumber(entry.Field("maxCenterPillarRotatingTime")),
        .listStackConfig = ReadStacks(entry.Field("stacks")),
    };
    // An entry serves levels from minLevel up to but not including maxLevel, so 1 and 3 cover
    // levels 1 and 2, and equal ends would cover none.
    RequireLess(entry, "minLevel", "maxLevel");
    for (const std::string_view speed :
         {"minCenterPillarRotatingSpeed", "maxCenterPillarRotatingSpeed"}) {
        // Zero is allowed for a speed, unlike for a time below. Speeds are given without a sign,
        // so a negative one is refused.
        RequireWithin(entry.Field(speed), 0.0, LevelTable::kFastestTurn);
    }
    RequireNotAbove(entry, "minCenterPillarRotatingSpeed", "maxCenterPillarRotatingSpeed");
    for (const std::string_view time :
         {"minCenterPillarRotatingTime", "maxCenterPillarRotatingTime"}) {
        // Both ends are checked one by one before they are compared, so a time of 0 is reported as
        // such and not as a range in the wrong order.
        RequireAboveZero(entry.Field(time));
        RequireAtMost(entry.Field(time), LevelTable::kLongestTurnTime);
    }
    RequireNotAbove(entry, "minCenterPillarRotatingTime", "maxCenterPillarRotatingTime");
    return LevelConfig(desc);
}

}  // namespace

std::vector<LevelConfig> LevelTable::Parse(std::string_view jsonText, const std::string& fileName) {
    const Json root = ParseJson(jsonText, fileName);
    // The empty location makes faults of the root read as the file name and the problem alone.
    // `root` has to stay alive until the last entry is read, since all nodes refer into it.
    const Node top{root, fileName, Location{}};
    // RequireFields would refuse a non-object as well, but this message also says what the object
    // should contain.
    if (!root.is_object()) {
        top.Fail(R"(must be an object with a "levels" array, not )" + Shown(root));
    }
    RequireFields(top, kTopFields);
    const Node levels = top.Field("levels");
    if (!levels.value.is_array()) {
        levels.Fail("must be an array of entries, not " + Shown(levels.value));
    }
    // The parse held the array to kMostEntries.
    if (levels.value.empty()) {
        levels.Fail("must hold at least one entry");
    }
    std::vector<LevelConfig> table;
    for (std::size_t i = 0; i < levels.value.size(); ++i) {
        // One bad entry throws and the entries read so far are dropped, so a caller gets the whole
        // table or none of it.
        table.push_back(ReadLevel(levels.Element(i), i));
    }
    return table;
}

std::vector<LevelConfig> LevelTable::LoadFile(const std::filesystem::path& file) {
    // Errors from reading and from parsing both name the file by this path.
    return Parse(ReadFile(file), file.string());
}

std::vector<LevelConfig> LevelTable::LoadEmbedded() {
    // Read once: it never changes, and the verifier builds a game from it for every replay.
    static const std::vector<LevelConfig> table =
        Parse(EmbeddedLevelsJson(), "content/levels.json");
    // Returns a copy, so a caller can change its table without touching the kept one. Were the
    // first parse to throw, nothing would be kept and the next call would parse again.
    return table;
}

// A file that tells its size is refused by it unread; one that does not (a pipe, a device) is
// read a piece at a time, and refused once it passes the bound.
std::string LevelTable::ReadFile(const std::filesystem::path& file) {
    // Binary mode keeps the bytes as stored. A text mode that converts line endings would change
    // the text, and with it the result of Identity.
    std::ifstream stream(file, std::ios::binary);
    if (!stream.is_open()) {
        throw LevelTableError(file.string() + ": cannot be opened");
    }
    std::error_code error;
    // This overload reports failure through `error` instead of throwing, so a file without a known
    // size goes on to the loop below.
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (!error && size > kMostBytes) {
        throw TooLarge(file.string());
    }
    std::string text;
    // By now a known size is within kMostBytes, so the reservation is bounded too.
    text.reserve(error ? 0 : size);
    std::vector<char> piece(64 * 1024);
    // The last read usually falls short and counts as failed although it delivered bytes, so the
    // count is tested as well; otherwise the tail would be lost. A file of 100,000 bytes comes as
    // 65,536 and then 34,464, and the next read delivers nothing and ends the loop.
    while (stream.read(piece.data(), std::ssize(piece)) || stream.gcount() > 0) {
        text.append(piece.data(), static_cast<std::size_t>(stream.gcount()));
        // Also catches a file that grew after its size was taken. At most one piece beyond the
        // bound is ever held.
        if (text.size() > kMostBytes) {
            throw TooLarge(file.string());
        }
    }
    return text;
}

// Hashes the bytes and not the parsed values, so a table that is merely reformatted counts as
// another one. Empty text gives the starting value.
std::uint64_t LevelTable::Identity(std::string_view jsonText) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : jsonText) {
        // The cast keeps the result the same where plain char is signed: a byte such as c3 would
        // otherwise be widened as a negative number and flip the upper bits. The product wraps at
        // 64 bits, which is well defined for unsigned numbers.
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
    }
    return hash;
}

std::uint64_t LevelTable::EmbeddedIdentity() {
    // Worked out on the first call and kept, from the same text that LoadEmbedded parses, so the
    // identity and that table belong together.
    static const std::uint64_t identity = Identity(EmbeddedLevelsJson());
    return identity;
}

}  // namespace brimtol
