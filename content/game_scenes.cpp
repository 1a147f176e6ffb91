/*
 * Scene callbacks each hold a share of the one setup, so it lives as long as the runtime keeps
 * them, while the playback learns its table and frame step at once; the setup must not be null.
 */
#include "content/game_scenes.h"

#include "content/scenes/boot_scene.h"
#include "content/scenes/home_scene.h"
#include "content/scenes/ingame_scene.h"
#include "content/scenes/loading_scene.h"
#include "gameplay/replay_playback.h"

namespace brimtol {

void RegisterGameScenes(engine::Runtime& runtime, std::shared_ptr<const GameSetup> setup) {
    ReplayPlayback::SetGameIdentity(setup->levelTableId, setup->frameStep);
    runtime.RegisterScene("Boot", [setup] { BuildBootScene(*setup); });
    runtime.RegisterScene("Home", [setup] { BuildHomeScene(*setup); });
    runtime.RegisterScene("Loading", [setup] { BuildLoadingScene(*setup); });
    runtime.RegisterScene("Ingame", [setup] { BuildIngameScene(*setup); });
}

}  // namespace brimtol
