/*
 * Tests how a level start picks the level and its entry, builds and paints the tower, and saves
 * progress. Most tests run the real scene through GameWorld: Load wakes the components, and the
 * first frame then builds the tower, so a test that changes the manager's fields does it between
 * the two. The CreateStackDatas tests skip the scene and call that method on bare managers with a
 * seeded generator. Groups are drawn in random order, so the tests recognise a group by its part
 * count or look only at results that do not depend on the order.
 */
#include "gameplay/ingame_manager.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "content/scenes/ingame_scene.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/platform/headless_app.h"
#include "tests/gameplay/game_world.h"

namespace brimtol {
namespace {

using test::Entry;
using test::GameWorld;
using test::Rings;

// Holds from the first frame: with no deadly part the ball drives through every ring and
// lands on the bottom pillar.
bool DriveToTheBottom(GameWorld& world) {
    // The held state lasts across frames, so setting it once is enough for the whole drive.
    world.Hold(true);
    // Returns false if the level is not completed within 1200 frames, which is 20 seconds at
    // GameWorld's default step of 1/60 s. A death also ends in false, because only
    // Ingame_CompletedLevel counts.
    return world.StepUntil(
        [&] { return world.manager().IngameState() == IngameState::Ingame_CompletedLevel; }, 1200);
}

// Each case starts a level, reads the store after the first frame, drives to the bottom and reads
// the store again. For example, saved level 7 fits both [1, 10) and [5, 20); the first has one
// ring and the second two, so a tower of one ring proves that the earlier entry was taken.
TEST(IngameManagerTest, ChoosesTheLevelAndItsEntryAndSavesTheNextOne) {
    // The entries are told apart by their ring counts.
    const struct {
        const char* name;
        std::vector<LevelConfig> levels;
        // An empty optional leaves the key out of the store, as on a fresh install.
        std::optional<int> saved;
        // 0 means no testing level, so the saved level decides.
        int testingLevel;
        int playedLevel;
        int rings;
        // What the store holds once the first frame has run: the start itself writes the level, so
        // a missing key or a level below 1 has become 1 by then. With a testing level the old
        // value, 3, stays.
        int savedAtStart;
        // The level after the played one, except with a testing level, which leaves the store
        // alone, and at INT_MAX, where adding one would overflow.
        int savedAfterCompletion;
    } cases[] = {
        {"no saved level", {Entry(1, 10, {Rings(1)})}, std::nullopt, 0, 1, 1, 1, 2},
        // A store edited by hand: levels below 1 are level 1.
        {"saved level below 1", {Entry(1, 10, {Rings(1)})}, -3, 0, 1, 1, 1, 2},
        {"saved level 0", {Entry(1, 10, {Rings(1)})}, 0, 0, 1, 1, 1, 2},
        {"testing level wins over the saved one and saves nothing",
         {Entry(1, 5, {Rings(1)}), Entry(5, 10, {Rings(2)})},
         3,
         7,
         7,
         2,
         3,
         3},
        {"first matching entry wins",
         {Entry(1, 10, {Rings(1)}), Entry(5, 20, {Rings(2)})},
         7,
         0,
         7,
         1,
         7,
         8},
        {"maximum is exclusive",
         {Entry(1, 10, {Rings(1)}), Entry(10, 20, {Rings(2)})},
         10,
         0,
         10,
         2,
         10,
         11},
        {"twelve stores thirteen", {Entry(1, 20, {Rings(2)})}, 12, 0, 12, 2, 12, 13},
        {"one below the largest int",
         {Entry(INT_MAX - 1, INT_MAX, {Rings(1)})},
         INT_MAX - 1,
         0,
         INT_MAX - 1,
         1,
         INT_MAX - 1,
         INT_MAX},
        // No entry can serve INT_MAX (the maximum is exclusive): an empty tower, and the first
        // landing completes it.
        {"largest int stays",
         {Entry(INT_MAX - 1, INT_MAX, {Rings(1)})},
         INT_MAX,
         0,
         INT_MAX,
         0,
         INT_MAX,
         INT_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameWorld world(
            {.levels = c.levels, .testingLevel = c.testingLevel, .savedLevel = c.saved});
        world.Start();
        EXPECT_EQ(world.manager().CurrentLevel(), c.playedLevel);
        EXPECT_EQ(world.manager().TotalStack(), c.rings);
        EXPECT_EQ(GameWorld::RingsTopDown().size(), static_cast<std::size_t>(c.rings));
        // SavedLevel returns a filler number when the key is absent, so the key is checked first
        // to make a failure readable.
        ASSERT_TRUE(world.HasSavedLevel());
        EXPECT_EQ(world.SavedLevel(), c.savedAtStart);

        ASSERT_TRUE(DriveToTheBottom(world));
        // Completion alone would not show that the ball broke each ring on its way; the count has
        // to match the tower.
        EXPECT_EQ(world.manager().CurrentBrokenStack(), c.rings);
        EXPECT_EQ(world.SavedLevel(), c.savedAfterCompletion);
    }
}

TEST(IngameManagerTest, NoMatchingEntryBuildsNothingAndStillPlays) {
    // Level 10 is just outside [1, 10). The entry has three rings and a turning speed of 90, so
    // using it by mistake would show both in the tower and in the pillar's yaw.
    GameWorld world({.levels = {Entry(1, 10, {Rings(3)}, 90.0f)}, .savedLevel = 10});
    world.Start();
    EXPECT_EQ(world.manager().IngameState(), IngameState::Ingame_Playing);
    EXPECT_TRUE(GameWorld::RingsTopDown().empty());
    EXPECT_TRUE(world.pool().ListStackControl().empty());
    // Read after the set-up frame. A pillar that was set up starts turning in the frame after it,
    // so ten more frames are enough to reveal one.
    const float yaw = world.pillar().transform().EulerAngles().y;
    world.Step(10);
    EXPECT_EQ(world.pillar().transform().EulerAngles().y, yaw) << "the pillar turns";
    // Without an entry the pillar is not resized either. An entry that matches but has no groups
    // is different: the last case of the next test still expects a computed height.
    EXPECT_EQ(world.pillar().transform().LocalScale(), glm::vec3(1.0f));
}

TEST(IngameManagerTest, PlacesRingsDownThePillarAndSizesIt) {
    const struct {
        float stackSpace;
        float firstY;
        std::vector<StackConfig> groups;
        // Ring k belongs at firstY - k * stackSpace, counted over the whole tower: with -2 and 1.5
        // that is -2, -3.5, -5. The heights do not depend on which group is drawn first.
        std::vector<float> ringYs;
    } cases[] = {
        {2.0f, -1.0f, {Rings(3)}, {-1.0f, -3.0f, -5.0f}},
        // The spacing runs on across groups of different kinds.
        {1.5f, -2.0f, {Rings(1), Rings(2, StackType::STACK_8_PARTS)}, {-2.0f, -3.5f, -5.0f}},
        {2.0f, -1.0f, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "space " << c.stackSpace << ", groups " << c.groups.size());
        GameWorld world({.levels = {Entry(1, 10, c.groups)}});
        // Load and Step are separate here, not Start, because the first frame reads both fields
        // while it builds the tower; set any later they would change nothing.
        world.Load();
        world.manager().stackSpace = c.stackSpace;
        world.manager().firstStackYPosition = c.firstY;
        world.Step();

        const std::vector<StackController*> rings = GameWorld::RingsTopDown();
        // Must stop the test on a mismatch, since the loop below indexes ringYs by ring.
        ASSERT_EQ(rings.size(), c.ringYs.size());
        for (std::size_t k = 0; k < rings.size(); ++k) {
            const glm::vec3 position = rings[k]->transform().Position();
            EXPECT_NEAR(position.x, 0.0f, 1e-5f);
            EXPECT_NEAR(position.y, c.ringYs[k], 1e-5f) << "ring " << k;
            EXPECT_NEAR(position.z, IngameLayout::kTowerZ, 1e-5f);
            // Rings are children of the pillar so that they turn with it. The pillar is stretched
            // too, so the world positions above also show that its scale does not shift them.
            EXPECT_EQ(rings[k]->transform().Parent(), &world.pillar().transform());
        }

        // The height of a six-part ring stands for all kinds, and is needed even in the case
        // without rings.
        const float h = world.pool().GetStackController(StackType::STACK_6_PARTS)->GetYSize();
        EXPECT_NEAR(h, IngameLayout::kRingThickness, 1e-5f);
        const float total = static_cast<float>(c.ringYs.size());
        const float py = IngameLayout::kPillarY;
        // Gaps between rings number one fewer than the rings: three rings at spacing 2 give 4 + h
        // + py + 5.5. With no rings the term is negative, giving -2 + h + py + 5.5, and the code
        // under test is held to that as well.
        const float height = (total - 1.0f) * c.stackSpace + h + py + 5.5f;
        const glm::vec3 scale = world.pillar().transform().LocalScale();
        EXPECT_NEAR(scale.y, height, 1e-4f);
        EXPECT_EQ(scale.x, 1.0f);
        EXPECT_EQ(scale.z, 1.0f);
        const glm::vec3 bottom = world.manager().BottomPillarTrans()->LocalPosition();
        // The bottom goes down as the pillar grows: for three rings at spacing 2 it lies at -(4 +
        // h + py).
        EXPECT_NEAR(bottom.y, 5.5f - height, 1e-4f);
        EXPECT_NEAR(bottom.x, 0.0f, 1e-6f);
        EXPECT_NEAR(bottom.z, IngameLayout::kTowerZ, 1e-6f);
    }
}

TEST(IngameManagerTest, EachGroupStartsAtItsAngleAndTurnsPerRing) {
    // The pillar turns from the second frame on; after the first the yaws are as placed.
    GameWorld world({.levels = {Entry(1, 10,
                                      {Rings(4, StackType::STACK_6_PARTS, {}, 30.0f, 2),
                                       Rings(2, StackType::STACK_8_PARTS, {}, 100.0f, -5)},
                                      50.0f, 3.0f)}});
    world.Start();
    // Either group may end up on top, so yaws are sorted by part count. Within a group they stay
    // in order from the top down, which the expected lists rely on.
    std::map<std::size_t, std::vector<float>> yawsByPartCount;
    for (StackController* ring : GameWorld::RingsTopDown()) {
        yawsByPartCount[ring->stackPartControls.size()].push_back(
            ring->transform().EulerAngles().y);
    }
    // Ring i of a group has the first angle plus i times the change: 30 + 2i here, and 100 - 5i
    // for the other group.
    const std::vector<float> first = {30.0f, 32.0f, 34.0f, 36.0f};
    const std::vector<float> second = {100.0f, 95.0f};
    ASSERT_EQ(yawsByPartCount[6].size(), first.size());
    ASSERT_EQ(yawsByPartCount[8].size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_NEAR(yawsByPartCount[6][i], first[i], 1e-3f) << "six-part ring " << i;
    }
    for (std::size_t i = 0; i < second.size(); ++i) {
        EXPECT_NEAR(yawsByPartCount[8][i], second[i], 1e-3f) << "eight-part ring " << i;
    }
}

TEST(IngameManagerTest, PaintsGroupsWithOneMaterialEachAndDeadlyPartsWithTheSharedOne) {
    const engine::Color red{1.0f, 0.0f, 0.0f, 1.0f};
    const engine::Color blue{0.0f, 0.0f, 1.0f, 1.0f};
    const engine::Color ink{0.1f, 0.1f, 0.2f, 1.0f};
    const engine::Color ball{0.9f, 0.3f, 0.4f, 1.0f};
    const LevelConfig entry(
        LevelConfig::Desc{.playerColor = ball,
                          .deadlyPartColor = ink,
                          .minCenterPillarRotatingSpeed = 0.0f,
                          .maxCenterPillarRotatingSpeed = 0.0f,
                          .listStackConfig = {
                              StackConfig({.minStackNumber = 2,
                                           .maxStackNumber = 2,
                                           .stackType = StackType::STACK_6_PARTS,
                                           .stackColor = red,
                                           .listIndexOfDeadlyPart = {1, 4}}),
                              StackConfig({.minStackNumber = 3,
                                           .maxStackNumber = 3,
                                           .stackType = StackType::STACK_8_PARTS,
                                           .stackColor = blue,
                                           .listIndexOfDeadlyPart = {}}),
                          }});
    GameWorld world({.levels = {entry}, .testingLevel = 1});
    world.Start();

    const auto deadly = world.manager().deadlyStackPartMaterial;
    EXPECT_EQ(deadly->color(), ink);
    EXPECT_EQ(world.ball().playerMaterial->color(), ball);
    // Collects the distinct materials by address. Each group has more than one ring, so a material
    // made per ring would leave more than one entry in its set.
    std::map<std::size_t, std::set<engine::Material*>> normalByKind;
    for (StackController* ring : GameWorld::RingsTopDown()) {
        const std::size_t parts = ring->stackPartControls.size();
        for (std::size_t i = 0; i < parts; ++i) {
            StackPartController* part = ring->stackPartControls[i];
            const bool shouldBeDeadly = parts == 6 && (i == 1 || i == 4);
            EXPECT_EQ(part->IsDeadlyPart(), shouldBeDeadly) << parts << "-part ring, part " << i;
            if (shouldBeDeadly) {
                // Compares the pointers, not the colours: an equal-looking copy would fail.
                EXPECT_EQ(part->meshRenderer->sharedMaterial(), deadly);
            } else {
                normalByKind[parts].insert(part->meshRenderer->sharedMaterial().get());
            }
        }
    }
    // The sets must be non-empty before their first element is dereferenced below.
    ASSERT_EQ(normalByKind[6].size(), 1u);
    ASSERT_EQ(normalByKind[8].size(), 1u);
    EXPECT_EQ((*normalByKind[6].begin())->color(), red);
    EXPECT_EQ((*normalByKind[8].begin())->color(), blue);
}

// CreateStackDatas on a bare manager: one new manager per draw, seeded.
class CreateStackDatasTest : public ::testing::Test {
  protected:
    const IngameManager& Draw(const std::vector<StackConfig>& configs, std::uint64_t seed) {
        auto* manager = engine::GameObject::Create("IngameManager")->AddComponent<IngameManager>();
        // Seeded after the manager exists and right before the draw, so nothing drawn while
        // creating it can shift the sequence.
        engine::Random::InitState(seed);
        manager->CreateStackDatas(configs);
        return *manager;
    }

    // Constructed with the fixture, so it exists before Draw creates an object. It is never
    // stepped, and the managers of earlier draws stay beside the new one.
    engine::HeadlessApp app;
};

TEST_F(CreateStackDatasTest, CountsComeFromTheRangeWithTheMaximumExcluded) {
    const struct {
        int min;
        int max;
        std::set<int> counts;
    } cases[] = {{20, 20, {20}}, {3, 5, {3, 4}}, {7, 8, {7}}, {0, 0, {0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "[" << c.min << ", " << c.max << ")");
        const StackConfig config({.minStackNumber = c.min, .maxStackNumber = c.max});
        std::set<int> seen;
        for (std::uint64_t seed = 1; seed <= 200; ++seed) {
            const IngameManager& manager = Draw({config}, seed);
            // One group gives one entry even when its count is 0, as for [0, 0).
            ASSERT_EQ(manager.ListStackData().size(), 1u);
            const int count = manager.ListStackData()[0].StackNumber();
            EXPECT_EQ(c.counts.count(count), 1u) << "drew " << count << " with seed " << seed;
            EXPECT_EQ(manager.TotalStack(), count);
            seen.insert(count);
        }
        // The check in the loop rejects counts outside the range; this one also demands that every
        // allowed count turned up, both 3 and 4 for [3, 5).
        EXPECT_EQ(seen, c.counts);
    }
}

TEST_F(CreateStackDatasTest, GroupsComeInEveryOrderAcrossStarts) {
    const std::vector<StackConfig> configs = {Rings(1, StackType::STACK_6_PARTS),
                                              Rings(2, StackType::STACK_8_PARTS),
                                              Rings(3, StackType::STACK_10_PARTS)};
    std::set<std::vector<StackType>> orders;
    for (std::uint64_t seed = 1; seed <= 200; ++seed) {
        const IngameManager& manager = Draw(configs, seed);
        std::vector<StackType> order;
        for (const StackData& data : manager.ListStackData()) {
            order.push_back(data.StackType());
        }
        ASSERT_EQ(order.size(), configs.size()) << "seed " << seed;
        // The three kinds differ, so three distinct kinds in a list of three mean that none was
        // repeated or lost.
        EXPECT_EQ(std::set<StackType>(order.begin(), order.end()).size(), configs.size())
            << "not a permutation with seed " << seed;
        // 1 + 2 + 3 rings, whatever the order.
        EXPECT_EQ(manager.TotalStack(), 6);
        orders.insert(order);
    }
    // Three groups have 3! = 6 orders, and the 200 seeds must reach all of them.
    EXPECT_EQ(orders.size(), 6u);
    EXPECT_TRUE(Draw({}, 1).ListStackData().empty());
}

TEST_F(CreateStackDatasTest, CopiesTheGroupAndSharesItsDeadlyList) {
    const StackConfig config({.minStackNumber = 4,
                              .maxStackNumber = 4,
                              .stackType = StackType::STACK_12_PARTS,
                              .stackColor = {0.2f, 0.4f, 0.6f, 1.0f},
                              .firstStackAngle = 12.5f,
                              .rotationChangeAmount = -7,
                              .listIndexOfDeadlyPart = {2, 9}});
    const StackData& data = Draw({config}, 1).ListStackData().at(0);
    EXPECT_EQ(data.StackType(), StackType::STACK_12_PARTS);
    EXPECT_EQ(data.StackColor(), config.StackColor());
    EXPECT_EQ(data.StackAngle(), 12.5f);
    EXPECT_EQ(data.RotationChangeAmount(), -7.0f);
    // The same list object, not an equal copy.
    EXPECT_EQ(data.ListIndexOfDeadlyPart().get(), config.ListIndexOfDeadlyPart().get());
}

}  // namespace
}  // namespace brimtol
