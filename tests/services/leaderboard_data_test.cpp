/*
 * Checks the leaderboard and sharing code that only turns strings into other values, with no
 * server running. Tables of inputs go through EscapeUrl and ConvertData, and the links of
 * ShareManager and the upload address of LeaderboardManager are compared in full. The links and
 * the address also show where escaping is applied and where it is not.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "services/leaderboard_manager.h"
#include "services/share_manager.h"
#include "services/url_escape.h"

namespace brimtol {
namespace {

// A space becomes "+", and other escaped bytes become "%" with two lower-case hex digits. Escaping
// works byte by byte, so the two UTF-8 bytes of one accented letter give two escapes, %c3%a9.
TEST(UrlEscapeTest, EscapesBytesOutsideTheUnreservedSet) {
    const struct {
        const char* text;
        const char* escaped;
    } cases[] = {
        {"Ann Lee", "Ann+Lee"},
        {"Ann|Lee", "Ann%7cLee"},
        {"\xC3\xA9", "%c3%a9"},
        {"Ann.Lee", "Ann.Lee"},
        {"Ann_Lee", "Ann_Lee"},
        {"", ""},
        {"(a)*-~", "(a)*-~"},
        {"a/b?c=d&e", "a%2fb%3fc%3dd%26e"},
        {"Hey Guys! Check out my score: ", "Hey+Guys%21+Check+out+my+score%3a+"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EscapeUrl(c.text), c.escaped) << c.text;
    }
}

std::vector<std::pair<std::string, int>> Entries(const std::vector<PlayerLeaderboardData>& data) {
    std::vector<std::pair<std::string, int>> entries;
    for (const auto& entry : data) {
        entries.emplace_back(entry.Name(), entry.Level());
    }
    return entries;
}

using Board = std::vector<std::pair<std::string, int>>;

// Only the first two fields count. Spaces around a level are dropped, so " +5 " is 5, but those in
// a name are kept, and a name may be empty. Both ends of the int range are accepted.
TEST(ConvertDataTest, ParsesAndSortsBestFirst) {
    const struct {
        const char* reply;
        Board board;
    } cases[] = {
        {"Ann|5|x\nBob|12|y\n", {{"Bob", 12}, {"Ann", 5}}},
        {"", {}},
        {"\n\n", {}},
        {"Ann|5\r\nBob|7\r\n", {{"Bob", 7}, {"Ann", 5}}},
        {"Ann| +5 |t\nBob|-3\nCid|  -0  ", {{"Ann", 5}, {"Cid", 0}, {"Bob", -3}}},
        {"Ann|5|a|b|c|d\n", {{"Ann", 5}}},
        {"|3\n", {{"", 3}}},
        {" Ann |2147483647\nBo|-2147483648", {{" Ann ", 2147483647}, {"Bo", -2147483648}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Entries(LeaderboardManager::ConvertData(c.reply)), c.board) << c.reply;
    }
}

// Nothing is kept from a reply with one bad line: Bob's valid 3 is lost because Ann's level is
// 1.5. 2147483648 is one more than an int can hold, and a level may have only one sign.
TEST(ConvertDataTest, AMalformedLineAbandonsTheWholeReply) {
    for (const char* reply :
         {"Ann\n", "Ann|five\n", "Ann|\n", "Ann|2147483648\n", "Bob|3\nAnn|1.5\n", "Ann|+-1"}) {
        EXPECT_THROW(LeaderboardManager::ConvertData(reply), std::invalid_argument) << reply;
    }
}

// The tweet's text is escaped, while the feed link carries its addresses, spaces and punctuation
// as they are.
TEST(ShareLinksTest, TweetIsEscapedAndTheFeedDialogIsPlainText) {
    ShareManager share;
    share.appUrl = "https://brimtol.example/app";
    share.titterAddress = "https://twitter.example/intent/tweet";
    share.facebookAddress = "https://facebook.example";
    share.fbAppID = "1234567890123456";
    share.pictureUrl = "https://brimtol.example/share.png";
    EXPECT_EQ(
        share.TweetLink(),
        "https://twitter.example/intent/tweet?text=Hey+Guys%21+Check+out+my+score%3a+&lang=en");
    EXPECT_EQ(share.FacebookLink(),
              "https://facebook.example/dialog/feed?app_id=1234567890123456&link=https://"
              "brimtol.example/app"
              "&picture=https://brimtol.example/share.png&caption=Check out My New Score: "
              "&description=Enjoy Fun, free games! Challenge yourself or share with friends. Fun "
              "and easy to use "
              "games.");
    // With no picture the whole parameter disappears, so the caption follows the link directly
    // instead of an empty "&picture=".
    share.pictureUrl.clear();
    EXPECT_NE(share.FacebookLink().find("&link=https://brimtol.example/app&caption="),
              std::string::npos);
}

TEST(LeaderboardUrlTest, UploadCarriesTheEscapedNameAndTheLevel) {
    LeaderboardManager client;
    client.leaderboardServiceUrl = "http://127.0.0.1:9";
    client.leaderboardPrivateCode = "private";
    EXPECT_EQ(client.UploadUrl("Ann", 12), "http://127.0.0.1:9/lb/private/add-pipe/Ann/12");
    // The space in the name turns into "+", and a negative level keeps its minus sign in the path.
    EXPECT_EQ(client.UploadUrl("Ann Lee", -3), "http://127.0.0.1:9/lb/private/add-pipe/Ann+Lee/-3");
}

}  // namespace
}  // namespace brimtol
