#pragma once

#include "content/game_setup.h"

namespace brimtol {

// The backdrop of a screen scene: the background gradient of the level entry that serves the
// saved level (as the game scene will show it), drawn behind everything.
void BuildLevelBackdrop(const GameSetup& setup);

}  // namespace brimtol
