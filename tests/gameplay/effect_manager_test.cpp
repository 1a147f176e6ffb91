/*
 * Tests how the effect manager reuses fading rings, decals and dust, and how a fading ring and a
 * decal look while they run. Each test loads the scene through the fixture, asks the manager for
 * effects, steps the world by a fixed time and reads the manager's lists again. An effect goes
 * back to its pool by becoming inactive, either when it finishes or when the object it hangs on is
 * switched off. The checks therefore turn on active flags, list sizes and object identity.
 */
#include "gameplay/effect_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/render/renderer.h"
#include "gameplay/fading_stack_controller.h"
#include "gameplay/splashes_texture_controller.h"
#include "tests/gameplay/game_world.h"

namespace brimtol {
namespace {

using test::GameWorld;

// The game scene with no level and the ball switched off: the effects are left alone.
class EffectManagerTest : public ::testing::Test {
  protected:
    // Stops after Load, so the ball is switched off before any frame has run and cannot request
    // effects of its own, which would upset the pool counts.
    void SetUp() override {
        world.Load();
        world.ball().gameObject().SetActive(false);
    }

    GameWorld world{{.levels = {}}};
};

// The scene's pools are made at load, all free; a request takes the first free one and makes
// one only when every effect of its kind is in use.
TEST_F(EffectManagerTest, PoolsMakeAnEffectOnlyWhenNoneIsFree) {
    // Serves as the parent for every decal in the table. It stays active throughout, so a decal
    // becomes free here only by finishing.
    engine::GameObject* ring = engine::GameObject::Create("Ring");
    // The expected sizes are read from the manager itself, so the test follows the scene's
    // settings instead of repeating numbers.
    const EffectManager::PoolSizes& warm = world.effects().warmPoolSizes;
    const struct {
        const char* name;
        int warm;
        // The three lists hold different controller types. These two functions reduce each kind to
        // one request and one list of game objects, so a single loop can check them all.
        std::function<void(EffectManager&)> request;
        std::function<std::vector<engine::GameObject*>(const EffectManager&)> pool;
    } kinds[] = {
        {"fading ring", warm.fadingStacks,
         [](EffectManager& e) {
             e.CreateFadingStackEffect({0.0f, 1.0f, 2.0f});
         },
         [](const EffectManager& e) {
             std::vector<engine::GameObject*> objects;
             for (auto* effect : e.ListFadingStackControl()) {
                 objects.push_back(&effect->gameObject());
             }
             return objects;
         }},
        {"decal", warm.splashesTextures,
         [ring](EffectManager& e) {
             e.CreateSplashesTextureEffect({0.0f, 1.0f, 2.0f}, engine::Color::White(),
                                           &ring->transform());
         },
         [](const EffectManager& e) {
             std::vector<engine::GameObject*> objects;
             for (auto* effect : e.ListSplashesTextureControl()) {
                 objects.push_back(&effect->gameObject());
             }
             return objects;
         }},
        {"dust", warm.splashesDusts,
         [](EffectManager& e) {
             e.CreateSplashesDustEffect({0.0f, 1.0f, 2.0f});
         },
         [](const EffectManager& e) {
             std::vector<engine::GameObject*> objects;
             for (auto* effect : e.ListSplashesDustParticle()) {
                 objects.push_back(&effect->gameObject());
             }
             return objects;
         }},
    };
    // Longer than the longest effect (a decal fades for up to 3 s).
    constexpr double kFinished = 3.5;
    EffectManager& effects = world.effects();
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        // The steps below need at least one effect made at load. With a size of zero the first
        // request would have to make one, and the size check after it would mean nothing.
        ASSERT_GT(kind.warm, 0);
        const auto warmed = static_cast<std::size_t>(kind.warm);
        ASSERT_EQ(kind.pool(effects).size(), warmed);
        for (const engine::GameObject* effect : kind.pool(effects)) {
            EXPECT_FALSE(effect->activeInHierarchy()) << "made at load but not free";
        }
        // With every effect free, the request must take the one at index 0 and leave the list's
        // size alone.
        kind.request(effects);
        ASSERT_EQ(kind.pool(effects).size(), warmed);
        engine::GameObject* first = kind.pool(effects)[0];
        EXPECT_TRUE(first->activeInHierarchy());
        EXPECT_EQ(first->transform().Position(), glm::vec3(0.0f, 1.0f, 2.0f));

        world.StepSeconds(kFinished);
        EXPECT_FALSE(first->activeInHierarchy()) << "did not hide itself when done";
        // The first effect has hidden itself by now, so the same object must come back at index 0
        // instead of the next one along.
        kind.request(effects);
        ASSERT_EQ(kind.pool(effects).size(), warmed);
        EXPECT_EQ(kind.pool(effects)[0], first);
        EXPECT_TRUE(first->activeInHierarchy());

        // One more at once than the pool holds: it makes exactly one, and no two are the same.
        world.StepSeconds(kFinished);
        // The bound is inclusive on purpose. With 2 effects made at load, i runs over 0, 1 and 2,
        // so three requests are made without a step between them and the pool must end at 3.
        for (std::size_t i = 0; i <= warmed; ++i) {
            kind.request(effects);
        }
        // Each call of the pool function returns a new vector, so one copy is kept here. The
        // iterators compared below must come from the same vector.
        std::vector<engine::GameObject*> pool = kind.pool(effects);
        ASSERT_EQ(pool.size(), warmed + 1);
        for (const engine::GameObject* effect : pool) {
            EXPECT_TRUE(effect->activeInHierarchy());
        }
        // Sorting the pointers puts equal ones side by side, so adjacent_find reaches the end only
        // when no object is listed twice.
        std::sort(pool.begin(), pool.end());
        EXPECT_EQ(std::adjacent_find(pool.begin(), pool.end()), pool.end());
    }
}

TEST_F(EffectManagerTest, ADecalOnASwitchedOffRingIsFreeAtOnce) {
    engine::GameObject* first = engine::GameObject::Create("First ring");
    engine::GameObject* second = engine::GameObject::Create("Second ring");
    EffectManager& effects = world.effects();
    // The zero alpha is a probe: the decal must show an alpha between 0.4 and 0.8, so it cannot be
    // taking the requested one.
    const engine::Color requested{0.2f, 0.4f, 0.6f, 0.0f};
    effects.CreateSplashesTextureEffect({1.0f, -0.7f, 2.0f}, requested, &first->transform());
    SplashesTextureController* decal = effects.ListSplashesTextureControl().at(0);
    EXPECT_EQ(decal->transform().Parent(), &first->transform());
    const engine::Color shown = decal->spRender->color();
    // Setting both alphas to zero leaves only red, green and blue to compare.
    EXPECT_EQ(shown.WithAlpha(0.0f), requested.WithAlpha(0.0f));
    EXPECT_GE(shown.a, 0.4f);
    EXPECT_LE(shown.a, 0.8f);
    // Ten frames at 1/60 s are about 0.17 s, so the decal is still early in its fade when its ring
    // goes off.
    world.Step(10);

    // Only the parent is switched off. The decal becomes inactive through the hierarchy, without
    // having hidden itself.
    first->SetActive(false);
    const std::size_t pooled = effects.ListSplashesTextureControl().size();
    effects.CreateSplashesTextureEffect({-1.0f, -2.7f, 2.0f}, requested.WithAlpha(1.0f),
                                        &second->transform());
    EXPECT_EQ(effects.ListSplashesTextureControl().size(), pooled);
    // The first decal again: free at once, though its fade had not finished.
    ASSERT_EQ(effects.ListSplashesTextureControl().at(0), decal);
    EXPECT_EQ(decal->transform().Parent(), &second->transform());
    EXPECT_TRUE(decal->gameObject().activeInHierarchy());
    EXPECT_NEAR(glm::distance(decal->transform().Position(), glm::vec3(-1.0f, -2.7f, 2.0f)), 0.0f,
                1e-5f);
    // This request had an alpha of 1, so staying at 0.8 or below again shows that the alpha is not
    // copied from it.
    EXPECT_LE(decal->spRender->color().a, 0.8f);
    // One fade runs: it ends within its longest time.
    world.StepSeconds(3.0 + 2 * world.dt());
    EXPECT_FALSE(decal->gameObject().activeSelf());
}

TEST_F(EffectManagerTest, FadingRingWidensFlattensAndFadesThenStartsAfreshNextTime) {
    EffectManager& effects = world.effects();
    // This copy of the prefab is made just to read the material's starting colour, and is
    // destroyed before any ring is measured.
    engine::GameObject* sample = engine::Instantiate(effects.fadingStackPrefab);
    const engine::Color original =
        sample->GetComponent<engine::Renderer>()->sharedMaterial()->color();
    engine::GameObject::Destroy(sample);
    world.Step();

    struct Sample {
        glm::vec3 scale;
        engine::Color color;
    };
    // Runs one whole use of the ring and returns what it looked like in each frame. The sample is
    // taken before the step, so the first shows the ring straight after the request and the last
    // shows its final visible frame.
    const auto use = [&] {
        effects.CreateFadingStackEffect({0.0f, -3.0f, 4.0f});
        FadingStackController* ring = effects.ListFadingStackControl().at(0);
        const engine::Renderer& renderer = *ring->gameObject().GetComponent<engine::Renderer>();
        std::vector<Sample> trace;
        // The cap of 120 frames, 2 s at 1/60 s, makes a ring that does not hide itself fail the
        // check below instead of looping forever.
        while (ring->gameObject().activeSelf() && trace.size() < 120) {
            trace.push_back({ring->transform().LocalScale(), renderer.sharedMaterial()->color()});
            world.Step();
        }
        // EXPECT is needed here because the fatal ASSERT macros cannot be used in a function that
        // returns a value.
        EXPECT_FALSE(ring->gameObject().activeSelf());
        EXPECT_EQ(renderer.sharedMaterial()->color(), original) << "colour not restored";
        return trace;
    };

    const std::vector<Sample> first = use();
    ASSERT_FALSE(first.empty());
    // Half a second is 30 frames at 1/60 s. The tolerance of one frame plus rounding accepts 29 to
    // 31 samples.
    EXPECT_NEAR(static_cast<float>(first.size()) * world.dt(), 0.5f, world.dt() + 1e-4f);
    const Sample& last = first.back();
    // The end values must be reached while the ring is still active: spread to 2.5, flattened to 0
    // and fully transparent.
    EXPECT_NEAR(glm::distance(last.scale, glm::vec3(2.5f, 0.0f, 2.5f)), 0.0f, 1e-5f);
    EXPECT_NEAR(last.color.a, 0.0f, 1e-6f);
    for (const Sample& s : first) {
        EXPECT_EQ(s.color.WithAlpha(0.0f), original.WithAlpha(0.0f));
    }

    // The next use starts from scale (1, 1, 1) and the original colour: it replays the first.
    const std::vector<Sample> second = use();
    // Equal lengths are required before the loop indexes both traces with the same i.
    ASSERT_EQ(second.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        // Exact equality is fair here because both uses run the same steps with the same fixed dt.
        EXPECT_EQ(second[i].scale, first[i].scale) << "frame " << i;
        EXPECT_EQ(second[i].color, first[i].color) << "frame " << i;
    }
}

}  // namespace
}  // namespace brimtol
