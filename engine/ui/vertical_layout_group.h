#pragma once

#include "engine/core/component.h"

namespace engine {

// Stacks the active children of its object from the top down, each at its own
// height (times its scale) with `spacing` between, in child order; their
// horizontal placement is left as set. With fitHeight the object's own height
// becomes that of the stack, so a ScrollRect sees how far its content reaches.
// Children are anchored at the top (anchor and pivot y set to 1).
class VerticalLayoutGroup : public Component {
  public:
    float spacing = 0.0f;
    float paddingTop = 0.0f;
    float paddingBottom = 0.0f;
    bool fitHeight = true;

    // Places the children now; also runs every frame after the game's LateUpdate.
    void Arrange();

    int ExecutionOrder() const override { return 1000; }
    void LateUpdate() override { Arrange(); }
};

}  // namespace engine
