#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/routine.h"
#include "gameplay/ingame_state.h"

namespace brimtol {

class EndGameViewController;
class PlayingViewController;
class ReviveViewController;

// Hosts the in-game views and switches between them by following the game state: the HUD at
// once on Ingame_Playing, the revive countdown 1.0 s after Ingame_Revive, the end-of-level
// view 0.5 s after the level ends. Listens from OnShow until it is disabled.
class IngameViewController : public engine::Component {
  public:
    PlayingViewController* playingViewControl = nullptr;
    ReviveViewController* reviveViewControl = nullptr;
    EndGameViewController* endGameViewControl = nullptr;

    PlayingViewController* PlayingViewControl() const { return playingViewControl; }

    void OnShow();
    void OnDisable() override;
    void CheckWiring(engine::Wiring& wiring) const override;

    void GameManager_GameStateChanged(IngameState state);

  private:
    engine::Routine CRShowReviveView();
    engine::Routine CRShowEndGameView();

    engine::Event<IngameState>::Token gameStateToken = 0;
};

}  // namespace brimtol
