#pragma once

#include "engine/core/game_object.h"

namespace brimtol {

// The card shown while the game is paused, on a canvas of its own made last, so it is drawn
// over every other: the picture shaded, and below its centre the pause sign and "Paused — tap
// to go on". Made when the pause begins and destroyed when it ends; returns its root.
engine::GameObject* BuildPauseCard();

}  // namespace brimtol
