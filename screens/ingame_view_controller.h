#pragma once

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/routine.h"
#include "gameplay/ingame_state.h"

namespace brimtol {

class EndGameViewController;
class PlayingViewController;
class ReviveViewController;
class WatchViewController;

// Hosts the in-game views and switches between them by following the game state: the HUD at
// once on Ingame_Playing, the revive countdown 1.0 s after Ingame_Revive, the end-of-level
// view 0.5 s after the level ends. A run watched from a replay shows the watch card beside the
// HUD instead, which tells 0.5 s after the level ends how the run went; no end-of-level view
// comes. Listens from OnShow until it is disabled.
class IngameViewController : public engine::Component {
  public:
    PlayingViewController* playingViewControl = nullptr;
    ReviveViewController* reviveViewControl = nullptr;
    EndGameViewController* endGameViewControl = nullptr;
    WatchViewController* watchViewControl = nullptr;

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
