/*
 * Checks that freshly made private and public board codes have the right shape and do not repeat,
 * and that a given code matches only when it equals the stored one in full.
 */
#include "server/board_codes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/server/leaderboard_test_support.h"

namespace server {
namespace {

// Failures report counts only: codes, even made-up ones, stay out of test output.
TEST(BoardCodesTest, FreshCodesHaveTheirShapesAndNeverRepeat) {
    // Sets drop duplicates, so one repeated code would leave fewer than 200 entries. The character
    // set gathers the letters of all private codes: 200 codes of 44 characters make the 8,800
    // draws.
    std::set<std::string> privateCodes;
    std::set<std::string> publicCodes;
    std::set<char> privateCharacters;
    constexpr int kCodes = 200;
    for (int i = 0; i < kCodes; ++i) {
        const std::string privateCode = BoardCodes::NewPrivateCode();
        const std::string publicCode = BoardCodes::NewPublicCode();
        EXPECT_TRUE(test::IsPrivateCodeShape(privateCode)) << "private code " << i;
        EXPECT_TRUE(test::IsPublicCodeShape(publicCode)) << "public code " << i;
        privateCodes.insert(privateCode);
        publicCodes.insert(publicCode);
        privateCharacters.insert(privateCode.begin(), privateCode.end());
    }
    EXPECT_EQ(privateCodes.size(), std::size_t{kCodes});
    EXPECT_EQ(publicCodes.size(), std::size_t{kCodes});
    // 8,800 draws from 63 characters: every one of them turns up.
    EXPECT_EQ(privateCharacters.size(), 63u);
}

TEST(BoardCodesTest, MatchesOnlyTheWholeCode) {
    // 24 characters. The wrong codes differ in the last character only, in the first only, or in
    // length by one either way, so a comparison that stops early or checks just a prefix would
    // fail here.
    const std::string secret = "abcdef0123456789abcdef01";
    const struct {
        std::string given;
        bool matches;
    } cases[] = {
        {secret, true},
        {"abcdef0123456789abcdef00", false},
        {"bbcdef0123456789abcdef01", false},
        {secret.substr(0, 23), false},
        {secret + "0", false},
        {"", false},
        {std::string(secret.size(), '\0'), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BoardCodes::Matches(c.given, secret), c.matches)
            << "given length " << c.given.size();
    }
    EXPECT_TRUE(BoardCodes::Matches("", ""));
}

}  // namespace
}  // namespace server
