#include "screens/playing_view_controller.h"

#include <algorithm>

#include "engine/core/time.h"
#include "gameplay/ingame_manager.h"
#include "gameplay/player_controller.h"

namespace brimtol {

void PlayingViewController::OnShow() {
    isCountingImmortalMode = false;
    IngameManager* manager = IngameManager::Instance();
    if (manager == nullptr || !manager->IsRevived()) {
        levelProgress = 0.0f;
    }
}

void PlayingViewController::UpdateLevelProgress(float progress) {
    levelProgress = std::clamp(progress, 0.0f, 1.0f);
}

void PlayingViewController::UpdateImmortalModeTimeView(float currentTimeCount,
                                                       float timeCountToEnableImmortalMode) {
    if (isCountingImmortalMode) {
        return;
    }
    meterShown = currentTimeCount > 0.0f;
    immortalFill = std::clamp(currentTimeCount / timeCountToEnableImmortalMode, 0.0f, 1.0f);
    if (immortalFill == 1.0f) {
        isCountingImmortalMode = true;
        StartCoroutine(CRCountingImmortalMode());
    }
}

engine::Routine PlayingViewController::CRCountingImmortalMode() {
    PlayerController* ball = PlayerController::Instance();
    const float countingTime = ball != nullptr ? ball->ImmortalModeTime() : 0.0f;
    float t = 0.0f;
    while (t < countingTime) {
        t += engine::Time::DeltaTime();
        immortalFill = 1.0f - std::clamp(t / countingTime, 0.0f, 1.0f);
        co_await engine::WaitFrame{};
    }
    meterShown = false;
    isCountingImmortalMode = false;
}

}  // namespace brimtol
