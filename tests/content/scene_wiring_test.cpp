#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "content/level_table.h"
#include "content/scenes/services_setup.h"
#include "content/scenes/view_manager_setup.h"
#include "engine/core/game_object.h"
#include "screens/scene_loader.h"
#include "screens/view_manager.h"
#include "services/services_manager.h"
#include "tests/support/test_game.h"

// The scene builders wire every reference the game's components declare, and the runtime checks
// them when a scene (or a pooled template) is built: a gap stops the game with one line.

namespace brimtol::test {
namespace {

// Each scene opened first in a fresh game, so its own registry and view manager are the ones
// built and checked (later scenes' copies give way before their check), then run for two
// seconds: the game scene builds its tower from the ring templates and its first bounces take
// effects from theirs.
TEST(SceneWiringTest, EveryRealSceneIsWiredWhole) {
    for (const char* scene : {"Boot", "Home", "Loading", "Ingame"}) {
        SCOPED_TRACE(scene);
        TestGame game({.levels = LevelTable::LoadEmbedded()});
        SceneLoader::SetTargetScene("Home");
        game.Load(scene);
        game.StepSeconds(2.0);
        EXPECT_NE(ServicesManager::Instance(), nullptr);
        EXPECT_NE(ViewManager::Instance(), nullptr);
    }
}

TEST(SceneWiringTest, ARealBuilderLeftWithAGapStopsNamingTheField) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        std::function<void()> build;
        const char* line;
    } cases[] = {
        {[] { BuildServicesRegistry()->GetComponent<ServicesManager>()->shareManager = nullptr; },
         "scene Broken: Services\\.shareManager is not set\n"},
        {[] { BuildViewManager()->ingameViewControl = nullptr; },
         "scene Broken: ViewManager\\.ingameViewControl is not set\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        TestGame game;
        game.runtime().RegisterScene("Broken", c.build);
        EXPECT_DEATH(game.Load("Broken"), c.line);
    }
}

}  // namespace
}  // namespace brimtol::test
