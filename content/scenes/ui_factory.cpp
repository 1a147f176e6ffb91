/*
 * Turns placements, colours and captions into UI objects, each maker building on a simpler one.
 * MakeRect creates the object and applies its UiPlace; MakeText and MakeImage add a graphic that
 * ignores the pointer; the bar and the buttons are made of those. A button therefore has to switch
 * pointer hits back on for its own face before AddButton attaches the click handler.
 */
#include "content/scenes/ui_factory.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace brimtol {

namespace {

// Pixels of an icon's sprite: sharp on a large phone at the size the buttons are drawn.
constexpr int kIconPixels = 128;

engine::Button* AddButton(engine::Image* face, std::function<void()> onClick) {
    auto* button = face->gameObject().AddComponent<engine::Button>();
    button->targetGraphic = face;
    // Appended to a list, so a caller can add more handlers to the button later.
    button->onClick.push_back(std::move(onClick));
    return button;
}

}  // namespace

UiPlace UiPlace::Stretch() {
    // A size of zero beyond the anchors' span means exactly the parent's size; pivot and position
    // keep their centred defaults.
    return {.anchorMin = glm::vec2(0.0f), .anchorMax = glm::vec2(1.0f), .size = glm::vec2(0.0f)};
}

UiPlace UiPlace::At(glm::vec2 anchor, glm::vec2 position, glm::vec2 size) {
    // One point serves as both anchors and pivot: with anchor (0.5, 1) and position (0, -20), the
    // box's top edge sits 20 units below the parent's top.
    return {.anchorMin = anchor,
            .anchorMax = anchor,
            .pivot = anchor,
            .position = position,
            .size = size};
}

engine::RectTransform* MakeRect(const std::string& name, engine::Transform* parent,
                                const UiPlace& place) {
    engine::GameObject* object = engine::GameObject::Create(name, parent);
    auto* rect = object->AddComponent<engine::RectTransform>();
    rect->anchorMin = place.anchorMin;
    rect->anchorMax = place.anchorMax;
    rect->pivot = place.pivot;
    rect->SetAnchoredPosition(place.position);
    rect->SetSizeDelta(place.size);
    return rect;
}

engine::Text* MakeText(const std::string& name, engine::Transform* parent, const UiPlace& place,
                       std::string_view text, float fontSize, engine::Color color) {
    auto* label = MakeRect(name, parent, place)->gameObject().AddComponent<engine::Text>();
    label->SetText(text);
    label->fontSize = fontSize;
    label->SetColor(color);
    label->raycastTarget = false;
    return label;
}

engine::Image* MakeImage(const std::string& name, engine::Transform* parent, const UiPlace& place,
                         engine::Color color, float cornerRadius) {
    auto* image = MakeRect(name, parent, place)->gameObject().AddComponent<engine::Image>();
    image->SetColor(color);
    image->cornerRadius = cornerRadius;
    image->raycastTarget = false;
    return image;
}

engine::Image* MakeBar(const std::string& name, engine::Transform* parent, const UiPlace& place,
                       engine::Color track, engine::Color fill) {
    // Half the height rounds the ends fully: a bar 32 high gets a radius of 16.
    const float radius = 0.5f * place.size.y;
    engine::Image* back = MakeImage(name, parent, place, track, radius);
    engine::Image* bar =
        MakeImage(name + "Fill", &back->transform(), UiPlace::Stretch(), fill, radius);
    bar->type = engine::ImageType::FilledHorizontal;
    bar->SetFillAmount(0.0f);
    // This is the fill, a child of the track; moving or hiding the whole bar has to go through its
    // parent.
    return bar;
}

engine::RectTransform* MakeIconButton(const std::string& name, engine::Transform* parent,
                                      const UiPlace& place, Icon icon, engine::Color face,
                                      std::function<void()> onClick) {
    engine::RectTransform* box = MakeRect(name, parent, place);
    // The disc leaves a margin inside the box, so a box parked just past an edge hides it all.
    const float disc = 0.8f * std::min(place.size.x, place.size.y);
    // For a 100 x 100 box the disc is 80 wide with a radius of 40, and the icon on it is 48 wide.
    engine::Image* background =
        MakeImage("Face", &box->transform(), UiPlace::At(glm::vec2(0.5f), {}, glm::vec2(disc)),
                  face, 0.5f * disc);
    background->raycastTarget = true;
    engine::Image* symbol =
        MakeImage("Icon", &background->transform(),
                  UiPlace::At(glm::vec2(0.5f), {}, glm::vec2(0.6f * disc)), UiPalette::kPaper);
    symbol->sprite = MakeIcon(icon, kIconPixels);
    // The Button lives on the disc, not on the returned box, which only places it.
    AddButton(background, std::move(onClick));
    return box;
}

engine::Button* MakeTextButton(const std::string& name, engine::Transform* parent,
                               const UiPlace& place, std::string_view caption,
                               std::function<void()> onClick) {
    // A height of 100 gives a corner radius of 50 and, below, a caption size of 45.
    engine::Image* face = MakeImage(name, parent, place, UiPalette::kAccent, 0.5f * place.size.y);
    // The caption on top keeps its pointer hits off, so a press on the words still lands on this
    // face.
    face->raycastTarget = true;
    MakeText("Caption", &face->transform(), UiPlace::Stretch(), caption, 0.45f * place.size.y,
             UiPalette::kPaper);
    return AddButton(face, std::move(onClick));
}

}  // namespace brimtol
