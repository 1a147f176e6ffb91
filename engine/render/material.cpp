/*
 * Takes the shader name by value and moves it in.
 */
#include "engine/render/material.h"

#include <utility>

namespace engine {

Material::Material(std::string shader) : shader_(std::move(shader)) {}

}  // namespace engine
