#pragma once

#include "engine/core/component.h"

namespace brimtol {

// The sharing service of the services registry.
class ShareManager : public engine::Component {
  public:
    // Kept for the share buttons; the game takes no screenshot, so this does nothing.
    void CreateScreenshot();
};

}  // namespace brimtol
