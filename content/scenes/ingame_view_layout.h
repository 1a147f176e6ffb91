#pragma once

#include "engine/core/transform.h"
#include "screens/ingame_view_controller.h"

namespace brimtol {

// The in-game view under `parent` with its four sub-views (HUD, revive countdown, end-of-level
// view and the card of a watched run), every element parked off-screen; all inactive until shown.
IngameViewController* BuildIngameView(engine::Transform* parent);

}  // namespace brimtol
