#pragma once

#include <string_view>

namespace brimtol {

// The screen the player sees, for traces and tools: "home", "loading", "ingame" (the HUD or
// the revive countdown) or "end" (the end-of-level view); empty while none is shown, as on
// the boot scene's title card.
std::string_view ViewName();

}  // namespace brimtol
