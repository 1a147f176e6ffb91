#include "content/game_scenes.h"

#include "content/scenes/ingame_scene.h"

namespace brimtol {

void RegisterGameScenes(engine::Runtime& runtime, std::shared_ptr<const GameSetup> setup) {
    runtime.RegisterScene("Ingame", [setup] { BuildIngameScene(*setup); });
}

}  // namespace brimtol
