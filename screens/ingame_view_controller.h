#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "gameplay/ingame_state.h"

namespace brimtol {

class PlayingViewController;

// Hosts the in-game views and switches between them by following the game state.
class IngameViewController : public engine::Component {
  public:
    PlayingViewController* playingViewControl = nullptr;

    PlayingViewController* PlayingViewControl() const { return playingViewControl; }

    // Starts following the game state.
    void OnShow();
    void OnDisable() override;

  private:
    void GameManager_GameStateChanged(IngameState state);

    engine::Event<IngameState>::Token gameStateToken = 0;
};

}  // namespace brimtol
