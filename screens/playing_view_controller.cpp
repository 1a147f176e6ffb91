/*
 * Draws level progress and a meter that has two writers taking turns. Normally
 * UpdateImmortalModeTimeView sets the meter from reported values; when the bar is full it raises
 * isCountingImmortalMode and starts CRCountingImmortalMode, which then owns the bar until it
 * lowers the flag again. OnShow resets the flag, the colour and the level numbers, while OnDisable
 * only moves the top bar away.
 */
#include "screens/playing_view_controller.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/core/color.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/wiring.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "gameplay/ingame_manager.h"
#include "gameplay/player_controller.h"
#include "records/easy_type.h"
#include "screens/view_moves.h"

namespace brimtol {

namespace {
constexpr engine::Color kMagenta{1.0f, 0.0f, 1.0f, 1.0f};
// Parked above the screen: the bar hangs from the top edge and is less than this high.
constexpr float kTopBarParkedY = 150.0f;
}  // namespace

void PlayingViewController::CheckWiring(engine::Wiring& wiring) const {
    wiring.Require("topBarTrans", topBarTrans);
    wiring.Require("currentLevelTxt", currentLevelTxt);
    wiring.Require("nextLevelTxt", nextLevelTxt);
    wiring.Require("levelSliderImg", levelSliderImg);
    wiring.Require("immortalModeTimeCountView", immortalModeTimeCountView);
    wiring.Require("immortalModeTimeSlider", immortalModeTimeSlider);
}

void PlayingViewController::OnShow() {
    SlideToY(topBarTrans, 0.0f, 0.5f);
    immortalModeTimeSlider->SetColor(engine::Color::White());
    // Reports must get through from the start: with the flag left true, UpdateImmortalModeTimeView
    // would return early on each call.
    isCountingImmortalMode = false;
    const IngameManager& manager = *IngameManager::Instance();
    const int level = manager.CurrentLevel();
    currentLevelTxt->SetText(std::to_string(level));
    // Widened: the largest level has a next one to show, not an overflow.
    nextLevelTxt->SetText(std::to_string(std::int64_t{level} + 1));
    // After a revive the bar keeps the progress made so far.
    if (!manager.IsRevived()) {
        levelSliderImg->SetFillAmount(0.0f);
    }
}

void PlayingViewController::OnDisable() {
    // Leaves the bar where the slide in OnShow is to begin; at 0 it would have no distance to
    // cover.
    SetAnchoredY(topBarTrans, kTopBarParkedY);
}

void PlayingViewController::UpdateLevelProgress(float levelProgress) {
    levelSliderImg->SetFillAmount(levelProgress);
}

void PlayingViewController::UpdateImmortalModeTimeView(float currentTimeCount,
                                                       float timeCountToEnableImmortalMode) {
    if (isCountingImmortalMode) {
        return;
    }
    // Testing activeSelf first means SetActive is called when the visibility has to change, not on
    // every report.
    if (currentTimeCount > 0.0f && !immortalModeTimeCountView->activeSelf()) {
        immortalModeTimeCountView->SetActive(true);
    } else if (currentTimeCount <= 0.0f && immortalModeTimeCountView->activeSelf()) {
        immortalModeTimeCountView->SetActive(false);
    }
    // The threshold is the divisor and must be above 0. A count of 1.5 against 3.0 fills half the
    // bar.
    immortalModeTimeSlider->SetFillAmount(currentTimeCount / timeCountToEnableImmortalMode);
    // The image clamps, so a report past the threshold fills the bar exactly too.
    if (immortalModeTimeSlider->fillAmount() == 1.0f) {
        immortalModeTimeSlider->SetColor(kMagenta);
        // Raised before the coroutine starts, so a later report can neither overwrite the run-down
        // nor start a second one.
        isCountingImmortalMode = true;
        StartCoroutine(CRCountingImmortalMode());
    }
}

engine::Routine PlayingViewController::CRCountingImmortalMode() {
    // Read once, so the length of this run-down stays fixed even if the player's value changes
    // meanwhile.
    const float countingTime = PlayerController::Instance()->ImmortalModeTime();
    float t = 0.0f;
    while (t < countingTime) {
        t += engine::Time::DeltaTime();
        // The fraction of time passed goes up while the fill is one minus its eased value. With a
        // countingTime of 2.0, a last t of 2.01 is clamped to a fraction of 1.
        immortalModeTimeSlider->SetFillAmount(
            1.0f - EasyType::Liner(std::clamp(t / countingTime, 0.0f, 1.0f)));
        co_await engine::WaitFrame{};
    }
    immortalModeTimeSlider->SetColor(engine::Color::White());
    // Reports were ignored during the run-down, so the meter is hidden here; the next report above
    // 0 shows it again.
    immortalModeTimeCountView->SetActive(false);
    isCountingImmortalMode = false;
}

float PlayingViewController::LevelProgress() const {
    return levelSliderImg->fillAmount();
}

float PlayingViewController::ImmortalFill() const {
    return immortalModeTimeSlider->fillAmount();
}

bool PlayingViewController::IsMeterShown() const {
    return immortalModeTimeCountView->activeSelf();
}

}  // namespace brimtol
