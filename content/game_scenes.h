#pragma once

#include <memory>

#include "content/game_setup.h"
#include "engine/core/runtime.h"

namespace brimtol {

// Registers every scene of the game with the runtime, and tells the replay playback of the
// current context the level table and frame step the game plays on, which the runs it watches
// must have been made on.
void RegisterGameScenes(engine::Runtime& runtime, std::shared_ptr<const GameSetup> setup);

}  // namespace brimtol
