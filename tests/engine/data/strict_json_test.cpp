/*
 * Feeds texts to StrictJson::Parse and checks both outcomes. A refused text must throw an Error
 * whose kind, path, line and column match the table, with the path turned into a string by
 * Spelled. An accepted text must give the same value with tight limits as with the default ones,
 * and Describe must keep its parts short.
 */
#include "engine/data/strict_json.h"

#include <gtest/gtest.h>

#include <string>

namespace engine {
namespace {

using Kind = StrictJson::Error::Kind;

// Keys become ".key" and array indices "[i]", so the steps "a", 1, "b" read ".a[1].b". The root is
// an empty string.
std::string Spelled(const StrictJson::Path& path) {
    std::string text;
    for (const StrictJson::Step& step : path) {
        if (const auto* key = std::get_if<std::string>(&step)) {
            text += "." + *key;
        } else {
            text += "[" + std::to_string(std::get<std::size_t>(step)) + "]";
        }
    }
    return text;
}

TEST(StrictJsonTest, RefusesWhatWouldHideOrSinkAValueAndSaysWhere) {
    const struct {
        // A std::string rather than a C string, so the case with a NUL byte keeps what comes after
        // it.
        std::string text;
        Kind kind;
        std::string path;
        // Only syntax errors carry a position, counted from 1; the other kinds must report 0 for
        // both.
        std::size_t line = 0, column = 0;
        // For [1, [2, 3], 4] with mostValues 4, the outer array, 1, the inner array and 2 use up
        // the bound, so 3 at [1][1] is refused.
        StrictJson::Limits limits = {};
    } cases[] = {
        {R"({"a": 1, "a": 2})", Kind::RepeatedKey, ".a"},
        {R"({"a": [{"b": 1}, {"b": 2, "b": 3}]})", Kind::RepeatedKey, ".a[1].b"},
        {R"({"a": [1, 1e999]})", Kind::NumberTooLarge, ".a[1]"},
        {R"({"x": )" + std::string(100000, '[') + std::string(100000, ']') + "}", Kind::TooDeep,
         ".x" +
             [] {
                 std::string indices;
                 // One key and kMaxDepth - 1 indices make kMaxDepth steps, which lead to the first
                 // container beyond the limit, since the root object is itself a level.
                 for (int i = 1; i < StrictJson::kMaxDepth; ++i) {
                     indices += "[0]";
                 }
                 return indices;
             }()},
        {"{\n  \"a\": 1,\n", Kind::Syntax, ".a", 3, 1},
        {"", Kind::Syntax, "", 1, 1},
        // Nothing may follow a NUL byte unread.
        {std::string("{\"a\": 1}\n\0{", 11), Kind::Syntax, "", 2, 1},
        // Counts past their bounds stop the parse where they are passed, naming the container
        // that holds one too many, or the value that is one too many in all.
        {R"({"a": [1, 2, 3]})", Kind::TooManyMembers, ".a", 0, 0, {.mostMembers = 2}},
        {R"({"a": 1, "b": 2, "c": 3})", Kind::TooManyMembers, "", 0, 0, {.mostMembers = 2}},
        {R"({"a": [{"b": [1, 2]}]})", Kind::TooManyMembers, ".a[0].b", 0, 0, {.mostMembers = 1}},
        {R"([1, [2, 3], 4])", Kind::TooManyValues, "[1][1]", 0, 0, {.mostValues = 4}},
        {R"({"a": {"b": 1}, "c": 2})", Kind::TooManyValues, ".c", 0, 0, {.mostValues = 3}},
    };
    for (const auto& c : cases) {
        // Cut short so that the deeply nested case does not flood a failure message.
        SCOPED_TRACE(c.text.substr(0, 40));
        try {
            StrictJson::Parse(c.text, c.limits);
            ADD_FAILURE() << "accepted";
        } catch (const StrictJson::Error& error) {
            EXPECT_EQ(error.kind(), c.kind);
            EXPECT_EQ(Spelled(error.path()), c.path);
            EXPECT_EQ(error.line(), c.line);
            EXPECT_EQ(error.column(), c.column);
        }
    }
}

TEST(StrictJsonTest, ReadsWhatIsFineAndDescribesValuesWithoutDumpingThem) {
    // The seven values are the outer object, the array, 1, "two", the inner object, null and true;
    // keys are not counted.
    const std::string text = R"({"a": [1, "two", {"b": null}], "c": true})";
    // Exactly at its bounds: three members in one container, seven values in all.
    EXPECT_EQ(StrictJson::Parse(text, {.mostMembers = 3, .mostValues = 7}),
              StrictJson::Parse(text));
    const nlohmann::json value = StrictJson::Parse(text);
    EXPECT_EQ(value["a"][1], "two");
    EXPECT_EQ(StrictJson::Describe(value["a"][0]), "1");
    EXPECT_EQ(StrictJson::Describe(value["a"][1]), "\"two\"");
    EXPECT_EQ(StrictJson::Describe(value["a"]), "an array");
    EXPECT_EQ(StrictJson::Describe(value), "an object");
    // The opening quote and 39 characters make 40, and the dots stand in place of the closing
    // quote.
    EXPECT_EQ(StrictJson::Describe(std::string(1000, 'x')), "\"" + std::string(39, 'x') + "...");
}

}  // namespace
}  // namespace engine
