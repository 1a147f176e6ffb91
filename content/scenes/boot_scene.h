#pragma once

#include "content/game_setup.h"

namespace brimtol {

// Builds the objects of "Boot", the first scene: the services registry and the view manager
// with its views (both live for the whole run), the title on the level backdrop, and the
// boot loader that opens "Home" two seconds later.
void BuildBootScene(const GameSetup& setup);

}  // namespace brimtol
