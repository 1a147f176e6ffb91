#pragma once

#include "screens/view_manager.h"

namespace brimtol {

// Builds the view manager as a root object "ViewManager" carrying the game's canvas, with the
// home, loading and in-game views under it, all hidden. Every scene calls it; when a view
// manager already lives, this copy destroys itself as it wakes, so the first one serves the
// whole run (the pointer returned is then already destroyed).
ViewManager* BuildViewManager();

}  // namespace brimtol
