/*
 * Builds a root object with its own canvas, places one rectangle near the top that carries the
 * PassingNote, nests the plate and its text inside, and starts the note once all are wired.
 */
#include "content/scenes/note_card_layout.h"

#include "content/scenes/ui_factory.h"
#include "engine/core/runtime.h"
#include "engine/ui/canvas.h"

namespace brimtol {

namespace {

// Below the home view's saved level, above the ball.
constexpr glm::vec2 kTop{0.5f, 1.0f};
// Measured from top edge to top edge: on the 1280-high canvas the note spans 450 to 534 units
// down, ending 106 above the centre.
constexpr glm::vec2 kNotePosition{0.0f, -450.0f};
constexpr glm::vec2 kNote{620.0f, 84.0f};

}  // namespace

PassingNote* BuildNoteCard(std::string_view line) {
    engine::Runtime::Current().BeginBuild();
    engine::GameObject* root = engine::GameObject::Create("NoteCard");
    root->AddComponent<engine::Canvas>()->referenceResolution = kCanvasReference;
    engine::RectTransform* place =
        MakeRect("Note", &root->transform(), UiPlace::At(kTop, kNotePosition, kNote));
    auto* note = place->gameObject().AddComponent<PassingNote>();
    note->showSeconds = 4.0f;
    // Half the height, 42 units, as corner radius makes the plate's short ends half circles.
    engine::Image* plate = MakeImage("Plate", &place->transform(), UiPlace::Stretch(),
                                     UiPalette::kInk, 0.5f * kNote.y);
    UiPlace inside = UiPlace::Stretch();
    // Size adds to the stretched span, so the text is 620 - 48 = 572 wide.
    inside.size = {-48.0f, 0.0f};
    note->lineTxt = MakeText("Line", &plate->transform(), inside, "", 38.0f, UiPalette::kPaper);
    note->lineTxt->bestFit = true;
    note->lineTxt->minFontSize = 22.0f;
    note->plate = &plate->gameObject();
    engine::Runtime::Current().EndBuild();
    // Runs after the build closes, when the text and plate that the note refers to are set.
    note->Show(line);
    return note;
}

}  // namespace brimtol
