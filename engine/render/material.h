#pragma once

#include <string>

#include "engine/core/color.h"

namespace engine {

// How a renderer's surface looks: a shader name and its parameters. Renderers
// share one Material unless a renderer asks for its own copy.
class Material {
  public:
    explicit Material(std::string shader = "SelfIlluminDiffuse");

    Color color() const { return color_; }
    void SetColor(Color color) { color_ = color; }
    const std::string& shader() const { return shader_; }

    // Share of the colour shown regardless of lighting, 0..1.
    float emission = 0.5f;
    // Diagonal stripes across an opaque surface, fixed to the mesh: every other band is lifted
    // this share of the way towards white, 0 (plain) to 1. A surface then reads by its pattern,
    // not by its colour alone.
    float stripes = 0.0f;
    // Drawn after the opaque objects, blended by the colour's alpha.
    bool transparent = false;

  private:
    std::string shader_;
    Color color_ = Color::White();
};

}  // namespace engine
