#pragma once

#include <functional>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

class GameObject;

// A prefab is a function that builds a fresh object tree and returns its root.
using Prefab = std::function<GameObject*()>;

// Builds the prefab, places its root at the world position and rotation and
// returns it active. Its components wake (Awake, OnEnable) once the whole tree is
// built and placed.
GameObject* Instantiate(const Prefab& prefab, glm::vec3 position = glm::vec3(0.0f),
                        glm::quat rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f));

}  // namespace engine
