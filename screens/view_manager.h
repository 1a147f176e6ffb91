#pragma once

#include <string>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/routine.h"

namespace engine {
class Image;
class RectTransform;
}  // namespace engine

namespace brimtol {

class HomeViewController;
class IngameViewController;
class LoadingViewController;

// The one screen authority of the run: survives every scene load (a later copy destroys
// itself at creation), shows the view of the scene that has just started, plays the click
// sound, runs the UI tweens and starts every scene change. Tweens and scene changes run here,
// so hiding a view or loading a scene does not stop them.
class ViewManager : public engine::Component {
  public:
    brimtol::HomeViewController* homeViewControl = nullptr;
    brimtol::LoadingViewController* loadingViewControl = nullptr;
    brimtol::IngameViewController* ingameViewControl = nullptr;

    // The live view manager, or nullptr before the first one wakes.
    static ViewManager* Instance();

    brimtol::HomeViewController* HomeViewController() const { return homeViewControl; }
    brimtol::LoadingViewController* LoadingViewController() const { return loadingViewControl; }
    brimtol::IngameViewController* IngameViewController() const { return ingameViewControl; }

    // "Home", "Ingame" or "Loading" (exact): shows that scene's view, calls its OnShow and
    // hides the other two. Any other name changes nothing.
    void OnLoadingSceneDone(const std::string& sceneName);
    // The registry's click sound; silent when the sound switch is off.
    void PlayClickButtonSound();

    // Slides the element's anchored position (see CRMovingRect).
    void MoveRect(engine::RectTransform* rect, glm::vec2 startPos, glm::vec2 endPos,
                  float movingTime);
    // Scales the element (see CRScalingRect).
    void ScaleRect(engine::RectTransform* rect, glm::vec2 startScale, glm::vec2 endScale,
                   float scalingTime);
    // After `delay` seconds, records `sceneName` as the loading scene's target and opens
    // "Loading", which loads the target in the background.
    void LoadScene(const std::string& sceneName, float delay);

    // Eases the anchored position from startPos towards endPos over movingTime; does nothing
    // when the position, rounded to whole units, already is endPos. There is no final snap,
    // so the last frame may stop a little short. Ends quietly if the element is destroyed.
    engine::Routine CRMovingRect(engine::RectTransform* rect, glm::vec2 startPos, glm::vec2 endPos,
                                 float movingTime);
    // Eases the local scale from startScale towards endScale; z is always written 0.
    engine::Routine CRScalingRect(engine::RectTransform* rect, glm::vec2 startScale,
                                  glm::vec2 endScale, float scalingTime);
    // Eases the image's alpha, keeping its red, green and blue.
    engine::Routine CRFadingImage(engine::Image* image, float startAlpha, float endAlpha,
                                  float fadingTime);
    engine::Routine CRLoadingScene(std::string sceneName, float delay);

    void Awake() override;
    void CheckWiring(engine::Wiring& wiring) const override;
};

}  // namespace brimtol
