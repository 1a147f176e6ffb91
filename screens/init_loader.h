#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/routine.h"

namespace brimtol {

// The driver of the boot scene: opens the main scene two seconds after start, directly (not
// through the loading scene), or the game scene when a replay waits there to be watched (a
// shared link). The main scene must not depend on a recorded target.
class InitLoader : public engine::Component {
  public:
    std::string mainSceneName;

    void Start() override;

  private:
    engine::Routine LoadMainScene();
};

}  // namespace brimtol
