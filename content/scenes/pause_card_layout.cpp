/*
 * Builds the pause overlay as one tree: a canvas root, a full-screen view, and in it a shade with
 * the card drawn after it. The pause sign and the text are children of the card, so moving
 * kCardPosition moves them too.
 */
#include "content/scenes/pause_card_layout.h"

#include "content/scenes/ui_factory.h"
#include "engine/ui/canvas.h"

namespace brimtol {

namespace {

constexpr glm::vec2 kCentre{0.5f, 0.5f};
// Below the ball, which stays in sight to be picked up again.
constexpr glm::vec2 kCardPosition{0.0f, -300.0f};
constexpr glm::vec2 kCard{640.0f, 300.0f};
constexpr glm::vec2 kSignBar{26.0f, 84.0f};

}  // namespace

engine::GameObject* BuildPauseCard() {
    engine::GameObject* root = engine::GameObject::Create("PauseCard");
    root->AddComponent<engine::Canvas>()->referenceResolution = kCanvasReference;
    engine::RectTransform* view = MakeRect("View", &root->transform(), UiPlace::Stretch());
    view->ignoreSafeArea = true;
    MakeImage("Shade", &view->transform(), UiPlace::Stretch(), UiPalette::kShade);
    engine::Image* card =
        MakeImage("Card", &view->transform(), UiPlace::At(kCentre, kCardPosition, kCard),
                  UiPalette::kPaper, 48.0f);
    engine::Transform* face = &card->transform();
    // The pause sign: two upright bars.
    for (const float x : {-24.0f, 24.0f}) {
        // Half the bar's width as corner radius, 13 for a width of 26, rounds its ends fully.
        MakeImage("SignBar", face, UiPlace::At(kCentre, {x, 60.0f}, kSignBar), UiPalette::kAccent,
                  0.5f * kSignBar.x);
    }
    // The text box spans y -102 to -22 and the sign bars 18 to 102, both within the card's -150 to
    // 150.
    MakeText("Text", face, UiPlace::At(kCentre, {0.0f, -62.0f}, {600.0f, 80.0f}),
             "Paused — tap to go on", 44.0f, UiPalette::kInk);
    return root;
}

}  // namespace brimtol
