#pragma once

#include <string>

#include "engine/core/component.h"

namespace brimtol {

class IngameViewController;

// The one screen authority of the run: survives every scene load, shows the view
// of the scene that has just started. (The home and loading views, the tweens and
// scene changes join it with the screens.)
class ViewManager : public engine::Component {
  public:
    brimtol::IngameViewController* ingameViewControl = nullptr;

    static ViewManager* Instance();
    brimtol::IngameViewController* IngameViewController() const { return ingameViewControl; }

    // Shows the view that belongs to the scene named; other names change nothing.
    void OnLoadingSceneDone(const std::string& sceneName);

    void Awake() override;
};

}  // namespace brimtol
