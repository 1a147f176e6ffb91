/*
 * Switches the top-level views by scene name and runs the UI tweens. A scene change starts in
 * LoadScene, which waits, records the target and enters "Loading"; OnLoadingSceneDone then shows
 * the view that belongs to the scene it is given. MoveRect and ScaleRect start coroutines on this
 * object, which outlives scene changes, so the tweens hold their elements through a Ref and look
 * again after each frame.
 */
#include "screens/view_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/object_ref.h"
#include "engine/core/scene_manager.h"
#include "engine/core/single_instance.h"
#include "engine/core/time.h"
#include "engine/core/wiring.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "records/easy_type.h"
#include "screens/home_view_controller.h"
#include "screens/ingame_view_controller.h"
#include "screens/loading_view_controller.h"
#include "screens/scene_loader.h"
#include "screens/view_moves.h"
#include "services/services_manager.h"
#include "services/sound_manager.h"

namespace brimtol {

namespace {

// Every UI tween eases the same way, clamped because the last step's fraction passes 1.
float Eased(float t, float duration) {
    // The clamp applies to the result, not to the input: with t at 0.51 and a duration of 0.5, the
    // easing function itself is given 1.02.
    return std::clamp(EasyType::MatchedLerpType(LerpType::EaseInOutQuart, t / duration), 0.0f,
                      1.0f);
}

}  // namespace

ViewManager* ViewManager::Instance() {
    return engine::SingleInstance<ViewManager>::Get();
}

void ViewManager::Awake() {
    // A scene that brings a second manager loses it here. The return matters: the duplicate must
    // not go on to be marked as surviving scene loads.
    if (!engine::SingleInstance<ViewManager>::KeepFirst(this)) {
        engine::GameObject::Destroy(&gameObject());
        return;
    }
    engine::GameObject::DontDestroyOnLoad(&gameObject());
}

void ViewManager::CheckWiring(engine::Wiring& wiring) const {
    wiring.Require("homeViewControl", homeViewControl);
    wiring.Require("loadingViewControl", loadingViewControl);
    wiring.Require("ingameViewControl", ingameViewControl);
}

// Names are compared exactly, and one that matches no branch leaves the views as they are.
void ViewManager::OnLoadingSceneDone(const std::string& sceneName) {
    if (sceneName == "Home") {
        ShowView(homeViewControl);
        HideView(loadingViewControl);
        HideView(ingameViewControl);
    } else if (sceneName == "Ingame") {
        ShowView(ingameViewControl);
        HideView(loadingViewControl);
        HideView(homeViewControl);
    } else if (sceneName == "Loading") {
        // Showing this view also sets the load going, since its OnShow asks the scene loader for
        // it; the registered loader must exist by now.
        ShowView(loadingViewControl);
        HideView(ingameViewControl);
        HideView(homeViewControl);
    }
}

void ViewManager::PlayClickButtonSound() {
    // Every scene builds the registry before anything can be clicked.
    SoundManager& sound = *ServicesManager::Instance()->SoundManager();
    sound.PlayOneSound(sound.button);
}

void ViewManager::MoveRect(engine::RectTransform* rect, glm::vec2 startPos, glm::vec2 endPos,
                           float movingTime) {
    // Returns at once. The tween belongs to the manager, not to the element's own view.
    StartCoroutine(CRMovingRect(rect, startPos, endPos, movingTime));
}

void ViewManager::ScaleRect(engine::RectTransform* rect, glm::vec2 startScale, glm::vec2 endScale,
                            float scalingTime) {
    StartCoroutine(CRScalingRect(rect, startScale, endScale, scalingTime));
}

void ViewManager::LoadScene(const std::string& sceneName, float delay) {
    StartCoroutine(CRLoadingScene(sceneName, delay));
}

engine::Routine ViewManager::CRMovingRect(engine::RectTransform* rect, glm::vec2 startPos,
                                          glm::vec2 endPos, float movingTime) {
    const engine::Ref<engine::RectTransform> element(rect);
    if (!element) {
        co_return;
    }
    // Whole units, halves to even: an element already in place is left exactly where it is.
    const glm::vec2 current = element->anchoredPosition();
    // Only the current position is rounded. At 0.3 an element counts as being at 0 and at 2.5 as
    // being at 2, but an endPos with a fraction such as 0.5 never matches, so that move is played
    // in full.
    if (std::nearbyint(current.x) == endPos.x && std::nearbyint(current.y) == endPos.y) {
        co_return;
    }
    // The element jumps to startPos wherever it was. With a movingTime of 0 the loop makes no step
    // and it would stay there, so the time must be above 0.
    element->SetAnchoredPosition(startPos);
    float t = 0.0f;
    while (t < movingTime) {
        t += engine::Time::DeltaTime();
        // The eased value weighs the whole distance: from 500 to 0, an eased 0.25 gives 375.
        element->SetAnchoredPosition(startPos + (endPos - startPos) * Eased(t, movingTime));
        co_await engine::WaitFrame{};
        // The element may have been destroyed during the wait, for example with its scene, so it
        // is tested before the next step touches it.
        if (!element) {
            co_return;
        }
    }
}

engine::Routine ViewManager::CRScalingRect(engine::RectTransform* rect, glm::vec2 startScale,
                                           glm::vec2 endScale, float scalingTime) {
    const engine::Ref<engine::RectTransform> element(rect);
    if (!element) {
        co_return;
    }
    // No check for an element already at endScale: unlike a move, scaling is played from
    // startScale each time. The z scale is set to 0 here and on every step.
    element->transform().SetLocalScale({startScale.x, startScale.y, 0.0f});
    float t = 0.0f;
    while (t < scalingTime) {
        t += engine::Time::DeltaTime();
        const glm::vec2 scale = startScale + (endScale - startScale) * Eased(t, scalingTime);
        element->transform().SetLocalScale({scale.x, scale.y, 0.0f});
        co_await engine::WaitFrame{};
        if (!element) {
            co_return;
        }
    }
}

engine::Routine ViewManager::CRFadingImage(engine::Image* image, float startAlpha, float endAlpha,
                                           float fadingTime) {
    const engine::Ref<engine::Image> target(image);
    if (!target) {
        co_return;
    }
    // Both ends are built from the image's present colour, so red, green and blue stay put and
    // only alpha changes.
    const engine::Color startColor = target->color().WithAlpha(startAlpha);
    const engine::Color endColor = startColor.WithAlpha(endAlpha);
    target->SetColor(startColor);
    float t = 0.0f;
    while (t < fadingTime) {
        t += engine::Time::DeltaTime();
        // The unclamped blend relies on Eased staying within 0 and 1.
        target->SetColor(engine::LerpUnclamped(startColor, endColor, Eased(t, fadingTime)));
        co_await engine::WaitFrame{};
        if (!target) {
            co_return;
        }
    }
}

// The name is taken by value because the coroutine goes on after the caller has returned; a
// reference could be left dangling by the end of the wait.
engine::Routine ViewManager::CRLoadingScene(std::string sceneName, float delay) {
    co_await engine::WaitSeconds{delay};
    // Recorded before the scene is entered, as the loader there learns its target from this alone.
    SceneLoader::SetTargetScene(sceneName);
    engine::SceneManager::LoadScene("Loading");
}

}  // namespace brimtol
