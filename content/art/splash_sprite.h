#pragma once

#include <memory>

#include "engine/render/sprite.h"

namespace brimtol {

// The bounce decal: a white splash with a wobbling rim and droplets around it, `size` pixels
// square, the same picture every time; tint it with the ball's colour.
std::shared_ptr<engine::Sprite> BuildSplashSprite(int size);

}  // namespace brimtol
