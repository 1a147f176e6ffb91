#include "server/name_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace server {
namespace {

TEST(NameRulesTest, DecodesPercentEscapesAndPlus) {
    const struct {
        std::string segment;
        std::optional<std::string> decoded;
    } cases[] = {
        {"Ann+Lee", "Ann Lee"},
        {"Ann%20Lee", "Ann Lee"},
        {"%2b%2B", "++"},
        {"%C3%a9", "\xc3\xa9"},
        {"100%25", "100%"},
        {"%00", std::string(1, '\0')},
        {"", ""},
        {"%", std::nullopt},
        {"a%4", std::nullopt},
        {"%g0", std::nullopt},
        {"%%41", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NameRules::DecodeSegment(c.segment), c.decoded) << c.segment;
    }
}

TEST(NameRulesTest, AcceptsOnlyShortPrintableStrictUtf8) {
    const struct {
        std::string name;
        bool accepted;
    } cases[] = {
        {"Ann", true},
        {std::string(32, 'a'), true},
        {std::string(33, 'a'), false},
        {std::string(16, '\xc3') + std::string(16, '\xa9'), false},  // leads without trails
        {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
         "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9",
         true},                       // 16 two-byte characters: 32 bytes
        {"\xf0\x9f\x8e\xb1", true},   // U+1F3B1
        {"\xf4\x8f\xbf\xbf", true},   // U+10FFFF, the last code point
        {"\xf4\x90\x80\x80", false},  // U+110000
        {"\xee\x80\x80", true},       // U+E000, just past the surrogates
        {"\xed\x9f\xbf", true},       // U+D7FF, just before them
        {"\xed\xbf\xbf", false},      // U+DFFF, a surrogate
        {"\xe0\x9f\xbf", false},      // overlong U+07FF
        {"\xf0\x8f\xbf\xbf", false},  // overlong U+FFFF
        {"\xc1\xbf", false},          // overlong U+007F
        {"\xc2\xa1", true},           // U+00A1, first printable after C1
        {"\xc2\x9f", false},          // U+009F, last of C1
        {"\xe2\x80\xa8", false},      // U+2028 line separator
        {"a\xe2\x82", false},         // truncated at the end
        {"\x80", false},              // stray continuation byte
        {"\xff", false},
        {"a\tb", false},
        {"a\rb", false},
        {std::string("a\0b", 3), false},
        {"a|b", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(!NameRules::NameProblem(c.name).has_value(), c.accepted) << c.name;
    }
}

// A name that looks like another on the board would let one player pose as another.
TEST(NameRulesTest, RefusesNamesThatPassForAnother) {
    const struct {
        std::string name;
        bool accepted;
    } cases[] = {
        {"Ann Lee", true},
        {"A", true},
        {"\xc3\xa9l\xc3\xa8ve", true},
        {"Ann ", false},
        {" Ann", false},
        {" ", false},
        {"   ", false},
        {"Ann\xe2\x80\xae", false},  // U+202E right-to-left override
        {"\xe2\x80\xaa"
         "Ann",
         false},                     // U+202A left-to-right embedding
        {"An\xe2\x81\xa6n", false},  // U+2066 left-to-right isolate
        {"An\xe2\x81\xa9n", false},  // U+2069 pop directional isolate
        {"Ann\xe2\x80\x8f", false},  // U+200F right-to-left mark
        {"Ann\xd8\x9c", false},      // U+061C Arabic letter mark
        {"An\xe2\x80\x8bn", false},  // U+200B zero width space
        {"An\xe2\x80\x8dn", false},  // U+200D zero width joiner
        {"An\xe2\x81\xa0n", false},  // U+2060 word joiner
        {"\xef\xbb\xbf"
         "Ann",
         false},                         // U+FEFF byte-order mark
        {"Ann\xc2\xad", false},          // U+00AD soft hyphen
        {"Ann\xef\xb8\x8f", false},      // U+FE0F variation selector
        {"\xe3\x85\xa4", false},         // U+3164 Hangul filler, a blank name
        {"Ann\xf3\xa0\x80\x81", false},  // U+E0001 language tag
        {"Ann\xc2\xa0", false},          // U+00A0 no-break space
        {"Ann\xe2\x80\x83Lee", false},   // U+2003 em space
        {"Ann\xe3\x80\x80", false},      // U+3000 ideographic space
        {"\xe2\x80\x8e", false},         // U+200E left-to-right mark alone
    };
    for (const auto& c : cases) {
        EXPECT_EQ(!NameRules::NameProblem(c.name).has_value(), c.accepted) << c.name;
    }
}

TEST(NameRulesTest, LevelsAreSigned32BitDecimals) {
    const struct {
        std::string text;
        std::optional<std::int32_t> level;
    } cases[] = {
        {"0", 0},
        {"12", 12},
        {"-7", -7},
        {"-0", 0},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"00000000002147483647", 2147483647},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"+5", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"1.5", std::nullopt},
        {"1e3", std::nullopt},
        {"0x10", std::nullopt},
        {"--1", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NameRules::ParseLevel(c.text), c.level) << '"' << c.text << '"';
    }
}

}  // namespace
}  // namespace server
