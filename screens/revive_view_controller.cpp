/*
 * Runs a timed offer in two coroutines side by side. OnShow writes the full wait and starts
 * CROnShow, which slides the elements in, launches the countdown and brings up the close button
 * after a pause. The countdown polls the game state at each step and calls GameOver when the time
 * is used up. OnDisable puts the elements back at their starting places for the next showing.
 */
#include "screens/revive_view_controller.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "engine/core/wiring.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "gameplay/ingame_manager.h"
#include "screens/view_moves.h"

namespace brimtol {

namespace {

// The shortest text that reads back as the same float: whole numbers have no decimal point.
// (Not std::to_chars: the browser build's library has no floating-point form of it.)
void ShowNumber(engine::Text* text, float value) {
    char digits[32];
    int length = 0;
    // Tries one more significant digit each round: 2.5 fails with one digit and stops at two. Nine
    // digits tell any two floats apart, so a finite value finds its match within the loop.
    for (int precision = 1; precision <= 9; ++precision) {
        length = std::snprintf(digits, sizeof digits, "%.*g", precision, value);
        if (std::strtof(digits, nullptr) == value) {
            break;
        }
    }
    text->SetText(std::string_view(digits, static_cast<std::size_t>(length)));
}

float ReviveWaitTime() {
    return IngameManager::Instance()->ReviveWaitTime();
}

}  // namespace

void ReviveViewController::CheckWiring(engine::Wiring& wiring) const {
    wiring.Require("reviveCountTxt", reviveCountTxt);
    wiring.Require("reviveButtonTrans", reviveButtonTrans);
    wiring.Require("closeReviveViewButtonTrans", closeReviveViewButtonTrans);
}

void ReviveViewController::OnShow() {
    ShowNumber(reviveCountTxt, ReviveWaitTime());
    StartCoroutine(CROnShow());
}

void ReviveViewController::OnDisable() {
    // The number waits on the left and the button on the right, the sides from which CROnShow
    // slides them to 0.
    SetAnchoredX(RectOf(reviveCountTxt), -500.0f);
    SetAnchoredX(reviveButtonTrans, 500.0f);
    Shrink(closeReviveViewButtonTrans);
}

engine::Routine ReviveViewController::CROnShow() {
    SlideToX(RectOf(reviveCountTxt), 0.0f, 0.5f);
    SlideToX(reviveButtonTrans, 0.0f, 0.5f);
    // Started before the pause below, so the countdown does not wait for the close button.
    StartCoroutine(CRReviveCountDown());
    co_await engine::WaitSeconds{1.0};
    GrowFromNothing(closeReviveViewButtonTrans, 0.5f);
}

engine::Routine ReviveViewController::CRReviveCountDown() {
    float t = ReviveWaitTime();
    const float step = 1.0f;
    while (t > 0.0f) {
        // Looked at once per step, before the number changes; leaving here skips GameOver.
        if (IngameManager::Instance()->IngameState() != IngameState::Ingame_Revive) {
            co_return;
        }
        // Subtracts before showing: a wait of 3 shows 2, 1 and 0, each for a second, and GameOver
        // follows after three seconds in all.
        t -= step;
        ShowNumber(reviveCountTxt, t);
        co_await engine::WaitSeconds{step};
    }
    IngameManager::Instance()->GameOver();
}

void ReviveViewController::ReviveBtn() {}

void ReviveViewController::CloseReviveViewBtn() {}

}  // namespace brimtol
