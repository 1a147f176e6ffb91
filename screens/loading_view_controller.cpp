/*
 * Animates a fill bar by frame time while a scene load is pending beside it. OnShow starts the
 * coroutine, which first hands the scene loader a delay and then moves the bar once a frame. The
 * text comes from outside, through SetLoadingText.
 */
#include "screens/loading_view_controller.h"

#include <algorithm>

#include "engine/core/time.h"
#include "engine/core/wiring.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "screens/scene_loader.h"

namespace brimtol {

void LoadingViewController::CheckWiring(engine::Wiring& wiring) const {
    wiring.Require("loadingTxt", loadingTxt);
    wiring.Require("loadingSlider", loadingSlider);
}

void LoadingViewController::OnShow() {
    loadingSlider->SetFillAmount(0.0f);
    StartCoroutine(CRFillLoadingSlider());
}

void LoadingViewController::SetLoadingText(std::string_view text) {
    loadingTxt->SetText(text);
}

engine::Routine LoadingViewController::CRFillLoadingSlider() {
    const float fillingTime = 0.5f;
    // The extra 0.1 s lets the bar finish before the load begins.
    SceneLoader::Find()->LoadScene(fillingTime + 0.1f);
    float t = 0.0f;
    // The bar never shows full: the next scene replaces it.
    while (t < fillingTime) {
        t += engine::Time::DeltaTime();
        // The last step can carry t past fillingTime, hence the clamp: 0.25 s gives 0.495, 0.52 s
        // gives 0.99.
        loadingSlider->SetFillAmount(0.99f * std::clamp(t / fillingTime, 0.0f, 1.0f));
        co_await engine::WaitFrame{};
    }
}

}  // namespace brimtol
