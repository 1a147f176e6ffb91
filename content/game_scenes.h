#pragma once

#include <memory>

#include "content/game_setup.h"
#include "engine/core/runtime.h"

namespace brimtol {

// Registers every scene of the game with the runtime.
void RegisterGameScenes(engine::Runtime& runtime, std::shared_ptr<const GameSetup> setup);

}  // namespace brimtol
