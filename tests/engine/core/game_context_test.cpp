/*
 * Runs contexts one after another and looks for anything carried over: single instances, typed
 * state, the random generator, the renderer list, the frame count and Ref handles. It also checks
 * that a component being destroyed can still read the preferences, and that a context made on its
 * own has working preferences and physics.
 */
#include "engine/core/game_context.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/core/single_instance.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/preferences.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"

// What one running game has lives in its context: a new one starts empty, and nothing of a
// game outlives its context.

namespace engine {
namespace {

struct Manager : Component {
    void Awake() override { SingleInstance<Manager>::KeepFirst(this); }
    void OnDestroy() override {
        // Teardown still sees the game's state.
        savedOnDestroy = Preferences::Current().GetInt("saved", -1);
        SingleInstance<Manager>::Clear(this);
    }
    // Static, so the value read in OnDestroy can be checked once the component is gone.
    static int savedOnDestroy;
};
int Manager::savedOnDestroy = 0;

struct Counter {
    int value = 0;
};

TEST(GameContextTest, ANewContextStartsWithNoneOfTheLastOnesState) {
    // Declared outside the block so it can be asked after the first context has ended.
    Ref<Manager> stale;
    std::uint32_t firstDraw = 0;
    {
        GameContext context;
        stale = GameObject::Create("manager")->AddComponent<Manager>();
        ASSERT_EQ(SingleInstance<Manager>::Get(), stale.Get());
        context.State<Counter>().value = 7;
        firstDraw = Random::NextUInt();
        // Moves the generator away from its starting state; the next context must still draw
        // firstDraw.
        Random::InitState(99);
        GameObject::Create("drawn")->AddComponent<MeshRenderer>();
        EXPECT_EQ(Renderer::ActiveRenderers().size(), 1u);
    }
    EXPECT_EQ(stale.Get(), nullptr) << "a Ref outlives its context as null";
    GameContext context;
    EXPECT_EQ(SingleInstance<Manager>::Get(), nullptr);
    EXPECT_EQ(context.State<Counter>().value, 0);
    EXPECT_EQ(Random::NextUInt(), firstDraw) << "the generator starts unseeded again";
    EXPECT_TRUE(Renderer::ActiveRenderers().empty());
    EXPECT_EQ(context.runtime().FrameCount(), 0);
}

TEST(GameContextTest, TeardownDestroysObjectsWhileTheGamesStateIsStillThere) {
    // OnDestroy stores 12 only if the preferences are still there; a missing key would give -1.
    Manager::savedOnDestroy = 0;
    {
        GameContext context;
        Preferences::Current().SetInt("saved", 12);
        GameObject::Create("manager")->AddComponent<Manager>();
    }
    EXPECT_EQ(Manager::savedOnDestroy, 12);
}

TEST(GameContextTest, StandInsUntilThePlatformLendsItsOwn) {
    GameContext context;
    // Preferences in memory, typed as the real store is.
    Preferences& store = context.preferences();
    EXPECT_FALSE(store.HasKey("level"));
    store.SetInt("level", 3);
    EXPECT_EQ(store.GetInt("level", 0), 3);
    // A value read as the wrong type gives the fallback, and writing a string replaces the integer
    // under the same key.
    EXPECT_EQ(store.GetString("level", "none"), "none");
    store.SetString("level", "three");
    EXPECT_EQ(store.GetInt("level", -1), -1);
    EXPECT_EQ(store.GetString("level", ""), "three");
    // Each context steps its own bodies.
    Rigidbody* body = GameObject::Create("body")->AddComponent<Rigidbody>();
    EXPECT_EQ(PhysicsWorld::Current().DynamicBodyCount(), 1u);
    // Stepping the context's own world lets gravity pull the body down, so it is the world the
    // body joined.
    context.physics().Step(0.1f);
    EXPECT_LT(body->velocity().y, 0.0f);
}

}  // namespace
}  // namespace engine
