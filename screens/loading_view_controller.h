#pragma once

#include <string_view>

#include "engine/core/component.h"
#include "engine/core/routine.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace brimtol {

// The loading view: a running text and a bar that fills to 99 % in half a second, during
// which it asks the scene loader to start the background load 0.6 s from the showing. Only the
// scene loader shows it, so there always is one to ask.
class LoadingViewController : public engine::Component {
  public:
    engine::Text* loadingTxt = nullptr;
    engine::Image* loadingSlider = nullptr;

    // Empties the bar and starts filling it.
    void OnShow();
    void SetLoadingText(std::string_view text);
    void CheckWiring(engine::Wiring& wiring) const override;

    engine::Routine CRFillLoadingSlider();
};

}  // namespace brimtol
