#pragma once

#include "engine/render/sprite.h"

namespace brimtol {

// The game's own icon for the home screen and the browser: the ball above a tower of rings on
// a night-blue square, drawn by our own code. A maskable icon keeps the picture within the
// middle four fifths, the part a launcher's mask always shows; its background fills the
// square either way. Rows run top to bottom.
engine::Sprite DrawAppIcon(int sizePixels, bool maskable);

}  // namespace brimtol
