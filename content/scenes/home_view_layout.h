#pragma once

#include "engine/core/transform.h"
#include "screens/home_view_controller.h"

namespace brimtol {

// The home view under `parent`, every element parked off-screen as a hidden view leaves
// them, the view itself inactive until the view manager shows it.
HomeViewController* BuildHomeView(engine::Transform* parent);

}  // namespace brimtol
