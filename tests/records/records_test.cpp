/*
 * Checks the value records that describe levels, stacks and the center pillar, along with the
 * stack type names and the preference keys. The two config records are filled once from a Desc and
 * then read through getters, while the two data records start empty and take one setter call per
 * field. One test joins the two kinds by handing a config's list of deadly part indexes to two
 * StackData objects. No test leaves state behind for another, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <string>

#include "records/center_pillar_data.h"
#include "records/level_config.h"
#include "records/preference_key.h"
#include "records/stack_config.h"
#include "records/stack_data.h"
#include "records/stack_type.h"

namespace brimtol {
namespace {

const engine::Color kWhite = engine::Color::White();

TEST(LevelConfigTest, NewEntryHasTheDesignDefaults) {
    // A level built without a Desc gets exactly these values, so a changed default in the record
    // has to be changed here as well.
    const LevelConfig config;
    EXPECT_EQ(config.MinLevel(), 0);
    EXPECT_EQ(config.MaxLevel(), 10);
    EXPECT_EQ(config.BackgroundSprite(), nullptr);
    EXPECT_EQ(config.PlayerColor(), kWhite);
    EXPECT_EQ(config.DeadlyPartColor(), kWhite);
    EXPECT_EQ(config.MinCenterPillarRotatingSpeed(), 30.0f);
    EXPECT_EQ(config.MaxCenterPillarRotatingSpeed(), 100.0f);
    EXPECT_EQ(config.MinCenterPillarRotatingTime(), 30.0f);
    EXPECT_EQ(config.MaxCenterPillarRotatingTime(), 60.0f);
    EXPECT_TRUE(config.ListStackConfig().empty());
}

// Every value differs from its default and from its neighbours, so a field dropped or
// swapped by the constructor shows.
TEST(LevelConfigTest, EveryDescValueReachesItsProperty) {
    const auto sprite = std::make_shared<const engine::Sprite>();
    // Designated initializers must follow the order in which Desc declares its members, so
    // reordering Desc stops this from compiling.
    const LevelConfig config(LevelConfig::Desc{
        .minLevel = 3,
        .maxLevel = 7,
        .backgroundSprite = sprite,
        .playerColor = {0.1f, 0.2f, 0.3f, 0.4f},
        .deadlyPartColor = {0.5f, 0.6f, 0.7f, 0.8f},
        .minCenterPillarRotatingSpeed = 11.0f,
        .maxCenterPillarRotatingSpeed = 12.0f,
        .minCenterPillarRotatingTime = 13.0f,
        .maxCenterPillarRotatingTime = 14.0f,
        .listStackConfig = {StackConfig(StackConfig::Desc{.minStackNumber = 4}), StackConfig()},
    });
    EXPECT_EQ(config.MinLevel(), 3);
    EXPECT_EQ(config.MaxLevel(), 7);
    // Shared pointers compare by address, so this holds only if the config hands back the same
    // sprite object and not a copy of it.
    EXPECT_EQ(config.BackgroundSprite(), sprite);
    EXPECT_EQ(config.PlayerColor(), (engine::Color{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(config.DeadlyPartColor(), (engine::Color{0.5f, 0.6f, 0.7f, 0.8f}));
    EXPECT_EQ(config.MinCenterPillarRotatingSpeed(), 11.0f);
    EXPECT_EQ(config.MaxCenterPillarRotatingSpeed(), 12.0f);
    EXPECT_EQ(config.MinCenterPillarRotatingTime(), 13.0f);
    EXPECT_EQ(config.MaxCenterPillarRotatingTime(), 14.0f);
    // ASSERT ends the test on a wrong size, since indexing a shorter list below would be
    // undefined. The second, default entry matters only for the count.
    ASSERT_EQ(config.ListStackConfig().size(), 2u);
    EXPECT_EQ(config.ListStackConfig()[0].MinStackNumber(), 4);
}

TEST(StackConfigTest, NewEntryGivesTwentyWhiteEightPartRingsWithNoDeadlyPart) {
    const StackConfig config;
    // Both bounds default to the same number, so the default range is the single value 20.
    EXPECT_EQ(config.MinStackNumber(), 20);
    EXPECT_EQ(config.MaxStackNumber(), 20);
    EXPECT_EQ(config.StackType(), StackType::STACK_8_PARTS);
    EXPECT_EQ(config.StackColor(), kWhite);
    EXPECT_EQ(config.FirstStackAngle(), 0.0f);
    EXPECT_EQ(config.RotationChangeAmount(), 2);
    // The list is empty but the pointer is not null, so readers of a config may dereference it
    // without a check. ASSERT guards the dereference in the next check.
    ASSERT_NE(config.ListIndexOfDeadlyPart(), nullptr);
    EXPECT_TRUE(config.ListIndexOfDeadlyPart()->empty());
}

TEST(StackConfigTest, EveryDescValueReachesItsProperty) {
    const StackConfig config(StackConfig::Desc{
        .minStackNumber = 5,
        .maxStackNumber = 9,
        .stackType = StackType::STACK_16_PARTS,
        .stackColor = {0.1f, 0.2f, 0.3f, 0.4f},
        .firstStackAngle = 45.5f,
        .rotationChangeAmount = -3,
        .listIndexOfDeadlyPart = {0, 4},
    });
    EXPECT_EQ(config.MinStackNumber(), 5);
    EXPECT_EQ(config.MaxStackNumber(), 9);
    EXPECT_EQ(config.StackType(), StackType::STACK_16_PARTS);
    EXPECT_EQ(config.StackColor(), (engine::Color{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(config.FirstStackAngle(), 45.5f);
    EXPECT_EQ(config.RotationChangeAmount(), -3);
    // The Desc takes a plain vector while the getter returns a pointer to it, hence the
    // dereference to compare contents.
    EXPECT_EQ(*config.ListIndexOfDeadlyPart(), (std::vector<int>{0, 4}));
}

TEST(StackConfigTest, DeadlyListIsSharedWithEveryGeneratedGroup) {
    const StackConfig config(StackConfig::Desc{.listIndexOfDeadlyPart = {1, 3}});
    StackData first;
    StackData second;
    // Both groups receive the config's own pointer; the edits further down come after this, so
    // they can only show up through sharing.
    first.SetListIndexOfDeadlyPart(config.ListIndexOfDeadlyPart());
    second.SetListIndexOfDeadlyPart(config.ListIndexOfDeadlyPart());

    (*config.ListIndexOfDeadlyPart())[0] = 5;
    // Growing the vector may move its elements, but the vector object itself stays put, so the
    // holders' pointers remain good.
    config.ListIndexOfDeadlyPart()->push_back(7);

    // Traced from {1, 3}: index 0 becomes 5, then 7 is appended, giving {5, 3, 7}. A copy taken by
    // the setter would still read {1, 3}.
    EXPECT_EQ(*first.ListIndexOfDeadlyPart(), (std::vector<int>{5, 3, 7}));
    EXPECT_EQ(first.ListIndexOfDeadlyPart(), second.ListIndexOfDeadlyPart());
}

TEST(StackDataTest, StartsEmptyAndKeepsWhatIsSet) {
    StackData data;
    EXPECT_EQ(data.StackNumber(), 0);
    // An unset group has 6 parts, unlike a default StackConfig with 8, and its color is fully
    // zero, not white. The config's defaults do not carry over by themselves.
    EXPECT_EQ(data.StackType(), StackType::STACK_6_PARTS);
    EXPECT_EQ(data.StackColor(), (engine::Color{0.0f, 0.0f, 0.0f, 0.0f}));
    // Null until set, in contrast to StackConfig, so a reader of a fresh StackData must check
    // before dereferencing.
    EXPECT_EQ(data.ListIndexOfDeadlyPart(), nullptr);
    EXPECT_EQ(data.StackAngle(), 0.0f);
    EXPECT_EQ(data.RotationChangeAmount(), 0.0f);

    const auto deadly = std::make_shared<std::vector<int>>(std::vector<int>{2});
    data.SetStackNumber(17);
    data.SetStackType(StackType::STACK_12_PARTS);
    data.SetStackColor({0.1f, 0.2f, 0.3f, 0.4f});
    data.SetListIndexOfDeadlyPart(deadly);
    data.SetStackAngle(90.5f);
    data.SetRotationChangeAmount(-4.0f);
    EXPECT_EQ(data.StackNumber(), 17);
    EXPECT_EQ(data.StackType(), StackType::STACK_12_PARTS);
    EXPECT_EQ(data.StackColor(), (engine::Color{0.1f, 0.2f, 0.3f, 0.4f}));
    // Compares addresses: the record keeps the caller's list, not a new one with equal contents.
    EXPECT_EQ(data.ListIndexOfDeadlyPart(), deadly);
    EXPECT_EQ(data.StackAngle(), 90.5f);
    EXPECT_EQ(data.RotationChangeAmount(), -4.0f);
}

TEST(CenterPillarDataTest, StartsAtZeroAndKeepsWhatIsSet) {
    CenterPillarData data;
    EXPECT_EQ(data.MinRotatingSpeed(), 0.0f);
    EXPECT_EQ(data.MaxRotatingSpeed(), 0.0f);
    EXPECT_EQ(data.MinRotatingTime(), 0.0f);
    EXPECT_EQ(data.MaxRotatingTime(), 0.0f);

    // Four different numbers, so a setter that writes its neighbour's field is caught.
    data.SetMinRotatingSpeed(1.0f);
    data.SetMaxRotatingSpeed(2.0f);
    data.SetMinRotatingTime(3.0f);
    data.SetMaxRotatingTime(4.0f);
    EXPECT_EQ(data.MinRotatingSpeed(), 1.0f);
    EXPECT_EQ(data.MaxRotatingSpeed(), 2.0f);
    EXPECT_EQ(data.MinRotatingTime(), 3.0f);
    EXPECT_EQ(data.MaxRotatingTime(), 4.0f);
}

TEST(StackTypeTest, NamesAndPartCountsRoundTrip) {
    struct Case {
        StackType type;
        int parts;
        const char* name;
    };
    // Only the rows listed here are checked; a new StackType needs its own row, as nothing reports
    // a missing one.
    const Case cases[] = {
        {StackType::STACK_6_PARTS, 6, "STACK_6_PARTS"},
        {StackType::STACK_8_PARTS, 8, "STACK_8_PARTS"},
        {StackType::STACK_10_PARTS, 10, "STACK_10_PARTS"},
        {StackType::STACK_12_PARTS, 12, "STACK_12_PARTS"},
        {StackType::STACK_16_PARTS, 16, "STACK_16_PARTS"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PartCount(c.type), c.parts) << c.name;
        EXPECT_STREQ(StackTypeName(c.type), c.name);
        // Closes the loop: the name just produced from the type must lead back to that same type.
        EXPECT_EQ(StackTypeFromName(c.name), c.type) << c.name;
    }
    // Matching is exact. An empty name, lower case, a trailing space and a part count with no type
    // each give nullopt, with no trimming or nearest match.
    for (const char* bad : {"", "stack_8_parts", "STACK_8_PARTS ", "STACK_7_PARTS"}) {
        EXPECT_EQ(StackTypeFromName(bad), std::nullopt) << '"' << bad << '"';
    }
    // Values outside the enumeration give 0 parts and an empty string. EXPECT_STREQ tells "" from
    // null, so the name must be a real, empty C string.
    EXPECT_EQ(PartCount(static_cast<StackType>(5)), 0);
    EXPECT_STREQ(StackTypeName(static_cast<StackType>(-1)), "");
}

// Saved games are found by these strings: a changed key silently loses the player's data.
TEST(PreferenceKeyTest, KeyStringsAreThoseOfSavedGames) {
    // EXPECT_STREQ compares characters; EXPECT_EQ on two char pointers would compare only their
    // addresses.
    EXPECT_STREQ(PreferenceKey::SAVED_LEVEL_PPK, "BRIMTOL_SAVED_LEVEL");
    EXPECT_STREQ(PreferenceKey::SAVED_USER_NAME_PPK, "BRIMTOL_SAVED_USER_NAME");
    EXPECT_STREQ(PreferenceKey::PLAYER_KEY_PPK, "BRIMTOL_PLAYER_KEY");
    EXPECT_STREQ(PreferenceKey::REPLAY_QUEUE_PPK, "BRIMTOL_REPLAY_QUEUE");
    // These two keys lack the prefix the others carry and have to stay that way.
    EXPECT_STREQ(PreferenceKey::SOUND_PPK, "SOUND_KEY");
    EXPECT_STREQ(PreferenceKey::MUSIC_PPK, "MUSIC_KEY");
    EXPECT_EQ(PreferenceKey::SELECTED_CHARACTER_PPK, "BRIMTOL_CURRENT_CHARACTER_INDEX");
}

}  // namespace
}  // namespace brimtol
