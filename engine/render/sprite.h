#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/color.h"

namespace engine {

// A picture for a sprite renderer: RGBA pixels, or, when it has none, a vertical
// gradient from topColor to bottomColor (how level backgrounds are made).
struct Sprite {
    std::string name = {};
    Color topColor = Color::White();
    Color bottomColor = Color::White();
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba = {};
};

}  // namespace engine
