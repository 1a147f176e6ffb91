/*
 * A countdown drives the note: Show fills it, Update runs it down, and Hide clears it along with
 * the plate.
 */
#include "screens/passing_note.h"

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/wiring.h"
#include "engine/ui/text.h"

namespace brimtol {

void PassingNote::CheckWiring(engine::Wiring& wiring) const {
    wiring.Require("plate", plate);
    wiring.Require("lineTxt", lineTxt);
}

void PassingNote::Show(std::string_view line) {
    lineTxt->SetText(line);
    plate->SetActive(true);
    // Starts over for each line: one shown 2 s into another still gets its full 2.5 s.
    secondsLeft_ = showSeconds;
}

void PassingNote::Hide() {
    secondsLeft_ = 0.0f;
    // OnDisable also comes through here, possibly after the plate is destroyed.
    if (!plate->IsDestroyed()) {
        plate->SetActive(false);
    }
}

bool PassingNote::IsShowing() const {
    return plate->activeSelf();
}

void PassingNote::Update() {
    if (secondsLeft_ <= 0.0f) {
        return;
    }
    secondsLeft_ -= engine::Time::DeltaTime();
    if (secondsLeft_ <= 0.0f) {
        Hide();
    }
}

void PassingNote::OnDisable() {
    Hide();
}

}  // namespace brimtol
