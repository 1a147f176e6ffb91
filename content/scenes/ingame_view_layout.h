#pragma once

#include "engine/core/transform.h"
#include "screens/ingame_view_controller.h"

namespace brimtol {

// The in-game view under `parent` with its three sub-views (HUD, revive countdown and
// end-of-level view), every element parked off-screen; all inactive until shown.
IngameViewController* BuildIngameView(engine::Transform* parent);

}  // namespace brimtol
