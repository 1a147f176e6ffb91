#pragma once

#include "content/game_setup.h"

namespace brimtol {

// Builds the objects of "Loading": the services registry and view manager (kept from an
// earlier scene when they live) and the scene loader, whose loading view covers the screen.
void BuildLoadingScene(const GameSetup& setup);

}  // namespace brimtol
