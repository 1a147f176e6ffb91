#pragma once

#include <string_view>

#include "screens/passing_note.h"

namespace brimtol {

// A line said over the screen for a few seconds, under the title and the saved level, on a
// canvas of its own made last, so it is drawn over every other; it goes with the scene. Returns
// the note, already saying `line`.
PassingNote* BuildNoteCard(std::string_view line);

}  // namespace brimtol
