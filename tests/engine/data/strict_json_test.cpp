/*
 * Checks which JSON texts StrictJson refuses and how its errors tell where the trouble is. Each
 * refusal is caught and compared by kind, path, line and column, with the path first flattened
 * into text. Accepted text becomes an nlohmann::json value, whose parts Describe puts into short
 * words.
 */
#include "engine/data/strict_json.h"

#include <gtest/gtest.h>

#include <string>

namespace engine {
namespace {

using Kind = StrictJson::Error::Kind;

// Keys become .key and array positions [index], as in .a[1].b; an empty path gives an empty
// string.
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
        std::string text;
        Kind kind;
        std::string path;
        // Only the syntax cases name a position; the other kinds must report zero for both.
        std::size_t line = 0, column = 0;
    } cases[] = {
        {R"({"a": 1, "a": 2})", Kind::RepeatedKey, ".a"},
        {R"({"a": [{"b": 1}, {"b": 2, "b": 3}]})", Kind::RepeatedKey, ".a[1].b"},
        {R"({"a": [1, 1e999]})", Kind::NumberTooLarge, ".a[1]"},
        {R"({"x": )" + std::string(100000, '[') + std::string(100000, ']') + "}", Kind::TooDeep,
         ".x" +
             [] {
                 std::string indices;
                 // The outer object takes one level, so kMaxDepth - 1 arrays fill the limit. The
                 // next array is refused, and its path has one [0] for each array around it.
                 for (int i = 1; i < StrictJson::kMaxDepth; ++i) {
                     indices += "[0]";
                 }
                 return indices;
             }()},
        {"{\n  \"a\": 1,\n", Kind::Syntax, ".a", 3, 1},
        {"", Kind::Syntax, "", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        try {
            StrictJson::Parse(c.text);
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
    const nlohmann::json value = StrictJson::Parse(R"({"a": [1, "two", {"b": null}], "c": true})");
    EXPECT_EQ(value["a"][1], "two");
    EXPECT_EQ(StrictJson::Describe(value["a"][0]), "1");
    EXPECT_EQ(StrictJson::Describe(value["a"][1]), "\"two\"");
    EXPECT_EQ(StrictJson::Describe(value["a"]), "an array");
    EXPECT_EQ(StrictJson::Describe(value), "an object");
    // The cut text is an opening quote, 39 characters and three dots, with no closing quote.
    EXPECT_EQ(StrictJson::Describe(std::string(1000, 'x')), "\"" + std::string(39, 'x') + "...");
}

}  // namespace
}  // namespace engine
