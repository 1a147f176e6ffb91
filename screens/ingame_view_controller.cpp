/*
 * Turns game state events into view changes. OnShow subscribes and OnDisable unsubscribes, with
 * gameStateToken tying the two together; the handler switches views directly for play and leaves
 * revive and level end to coroutines that wait first. Whether a replay is being watched is asked
 * afresh at each decision, and it chooses between the watch card and the end view.
 */
#include "screens/ingame_view_controller.h"

#include "engine/core/wiring.h"
#include "gameplay/ingame_manager.h"
#include "gameplay/replay_playback.h"
#include "screens/end_game_view_controller.h"
#include "screens/playing_view_controller.h"
#include "screens/revive_view_controller.h"
#include "screens/view_moves.h"
#include "screens/watch_view_controller.h"

namespace brimtol {

namespace {

// No playback object counts as not watching, so ordinary play needs none.
bool Watching() {
    const ReplayPlayback* playback = ReplayPlayback::Instance();
    return playback != nullptr && playback->Watching();
}

}  // namespace

void IngameViewController::CheckWiring(engine::Wiring& wiring) const {
    wiring.Require("playingViewControl", playingViewControl);
    wiring.Require("reviveViewControl", reviveViewControl);
    wiring.Require("endGameViewControl", endGameViewControl);
    wiring.Require("watchViewControl", watchViewControl);
}

void IngameViewController::OnShow() {
    // A second showing without a hide in between must not listen twice.
    IngameManager::GameStateChanged().Remove(gameStateToken);
    // The listener captures this, so the token must be kept: it is the handle by which OnDisable
    // takes the listener off again.
    gameStateToken = IngameManager::GameStateChanged().Add(
        [this](IngameState state) { GameManager_GameStateChanged(state); });
}

void IngameViewController::OnDisable() {
    IngameManager::GameStateChanged().Remove(gameStateToken);
    // Back to the starting value, so the next OnShow does not remove by a token already given up.
    gameStateToken = 0;
}

void IngameViewController::GameManager_GameStateChanged(IngameState state) {
    switch (state) {
        case IngameState::Ingame_Playing:
            ShowView(playingViewControl);
            HideView(reviveViewControl);
            HideView(endGameViewControl);
            if (Watching()) {
                ShowView(watchViewControl);
            } else {
                HideView(watchViewControl);
            }
            break;
        case IngameState::Ingame_Revive:
            StartCoroutine(CRShowReviveView());
            break;
        // Both endings share one routine; the views shown read the outcome from the in-game
        // manager.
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
    // A watched run saves nothing and leads to no next level: its card says how it went.
    if (Watching()) {
        watchViewControl->OnRunEnded(IngameManager::Instance()->IngameState());
        // Leaves before any view is hidden, so the HUD stays up beside the card.
        co_return;
    }
    ShowView(endGameViewControl);
    HideView(reviveViewControl);
    HideView(playingViewControl);
}

}  // namespace brimtol
