#pragma once

#include "engine/core/transform.h"
#include "screens/loading_view_controller.h"

namespace brimtol {

// The loading view under `parent`: a full-screen backdrop, the running text and the bar;
// inactive until the view manager shows it.
LoadingViewController* BuildLoadingView(engine::Transform* parent);

}  // namespace brimtol
