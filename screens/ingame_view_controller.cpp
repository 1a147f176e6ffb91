#include "screens/ingame_view_controller.h"

#include "engine/core/game_object.h"
#include "gameplay/ingame_manager.h"
#include "screens/playing_view_controller.h"

namespace brimtol {

void IngameViewController::OnShow() {
    IngameManager::GameStateChanged().Remove(gameStateToken);
    gameStateToken = IngameManager::GameStateChanged().Add(
        [this](IngameState state) { GameManager_GameStateChanged(state); });
}

void IngameViewController::OnDisable() {
    IngameManager::GameStateChanged().Remove(gameStateToken);
}

void IngameViewController::GameManager_GameStateChanged(IngameState state) {
    if (state == IngameState::Ingame_Playing && playingViewControl != nullptr) {
        playingViewControl->gameObject().SetActive(true);
        playingViewControl->OnShow();
    }
}

}  // namespace brimtol
