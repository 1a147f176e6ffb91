#pragma once

#include <string_view>

#include "engine/core/component.h"

namespace engine {
class GameObject;
class Text;
}  // namespace engine

namespace brimtol {

// One short line a screen says of what just happened ("No verified run yet"), shown for a few
// seconds and then gone. Its own object stays active, so it keeps time; the plate under it,
// which holds the text, is what shows and hides.
class PassingNote : public engine::Component {
  public:
    engine::GameObject* plate = nullptr;
    engine::Text* lineTxt = nullptr;
    float showSeconds = 2.5f;

    // Shows `line` for showSeconds of game time from now, in place of any line shown.
    void Show(std::string_view line);
    void Hide();
    bool IsShowing() const;

    void Update() override;
    // A screen that closes takes its note with it rather than bringing it back later.
    void OnDisable() override;
    void CheckWiring(engine::Wiring& wiring) const override;

  private:
    float secondsLeft_ = 0.0f;
};

}  // namespace brimtol
