#pragma once

#include <memory>

#include "engine/render/sprite.h"

namespace brimtol {

// The game's icons, drawn by our own code from signed-distance shapes.
enum class Icon {
    SoundOn,
    SoundOff,
    MusicOn,
    MusicOff,
    Settings,
    Services,
    Share,
    Facebook,
    Twitter,
    Leaderboard,
    Home,
    RateStar,
    Close,
};

// A square white RGBA sprite of `sizePixels` (clamped to 8..1024) whose alpha is the
// icon's shape, antialiased; tint it with the image colour. Rows run top to bottom.
// Each icon is rasterised once per size and kept for the program's life.
std::shared_ptr<const engine::Sprite> MakeIcon(Icon icon, int sizePixels);

}  // namespace brimtol
