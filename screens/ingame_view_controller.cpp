/*
 * Turns game state changes into a choice of one view out of three. OnShow subscribes the handler,
 * the handler either swaps views on the spot or starts a coroutine that waits and then swaps, and
 * OnDisable drops the subscription. Each swap names all three views, one to show and two to hide,
 * so the result does not depend on which view was up before.
 */
#include "screens/ingame_view_controller.h"

#include "engine/core/wiring.h"
#include "gameplay/ingame_manager.h"
#include "screens/end_game_view_controller.h"
#include "screens/playing_view_controller.h"
#include "screens/revive_view_controller.h"
#include "screens/view_moves.h"

namespace brimtol {

void IngameViewController::CheckWiring(engine::Wiring& wiring) const {
    wiring.Require("playingViewControl", playingViewControl);
    wiring.Require("reviveViewControl", reviveViewControl);
    wiring.Require("endGameViewControl", endGameViewControl);
}

void IngameViewController::OnShow() {
    // A second showing without a hide in between must not listen twice.
    IngameManager::GameStateChanged().Remove(gameStateToken);
    // The lambda holds a bare this, so the token must be kept: it is what lets OnDisable take the
    // handler out again.
    gameStateToken = IngameManager::GameStateChanged().Add(
        [this](IngameState state) { GameManager_GameStateChanged(state); });
}

void IngameViewController::OnDisable() {
    IngameManager::GameStateChanged().Remove(gameStateToken);
    gameStateToken = 0;
}

void IngameViewController::GameManager_GameStateChanged(IngameState state) {
    switch (state) {
        case IngameState::Ingame_Playing:
            ShowView(playingViewControl);
            HideView(reviveViewControl);
            HideView(endGameViewControl);
            break;
        case IngameState::Ingame_Revive:
            StartCoroutine(CRShowReviveView());
            break;
        // Both endings share one path, and the view is not told here which of them occurred.
        case IngameState::Ingame_GameOver:
        case IngameState::Ingame_CompletedLevel:
            StartCoroutine(CRShowEndGameView());
            break;
    }
}

engine::Routine IngameViewController::CRShowReviveView() {
    co_await engine::WaitSeconds{1.0};
    ShowView(reviveViewControl);
    HideView(playingViewControl);
    HideView(endGameViewControl);
}

engine::Routine IngameViewController::CRShowEndGameView() {
    co_await engine::WaitSeconds{0.5};
    ShowView(endGameViewControl);
    HideView(reviveViewControl);
    HideView(playingViewControl);
}

}  // namespace brimtol
