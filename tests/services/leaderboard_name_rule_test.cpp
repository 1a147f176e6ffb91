#include <gtest/gtest.h>

#include <string>

#include "leaderboard_world.h"
#include "server/name_rules.h"

namespace brimtol::test {
namespace {

// The name screen and the service keep one rule. A name the screen's pattern lets through but the
// board would refuse (one longer than the board takes, typed into a field that allows it) gets
// the pattern's message and is neither stored nor uploaded; the longest name the board takes
// still goes through.
TEST(LeaderboardNameRuleTest, ANameTheBoardWouldRefuseIsRefusedOnTheScreen) {
    LeaderboardWorld world;
    LeaderboardViewController& screen = world.screen();
    engine::InputField& field = *screen.usernameInputField;
    world.Open();
    ASSERT_TRUE(world.Await([&] { return screen.setUsernameView->activeSelf(); }));
    field.characterLimit = 0;

    const std::string longest(server::NameRules::kMaxNameBytes, 'a');
    for (const std::string& name : {longest + "a", longest + "a "}) {
        field.SetText(name);
        screen.ConfirmBtn();
        EXPECT_TRUE(screen.errorTxt->gameObject().activeSelf());
        EXPECT_EQ(screen.errorTxt->text(), "Please Choose A Different Username !");
        EXPECT_EQ(field.text(), name);
    }
    world.Settle(std::chrono::milliseconds(100));
    EXPECT_FALSE(world.store().HasKey("BRIMTOL_SAVED_USER_NAME"));
    EXPECT_TRUE(screen.setUsernameView->activeSelf());
    EXPECT_EQ(world.BoardText(), "");

    field.SetText(longest + " ");
    screen.ConfirmBtn();
    ASSERT_TRUE(world.Await([&] { return world.StoredName() == longest; }));
    ASSERT_TRUE(world.Await([&] { return world.BoardHolds(longest + "|0"); }));
}

}  // namespace
}  // namespace brimtol::test
