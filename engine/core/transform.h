#pragma once

#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

class GameObject;

// Position, rotation and scale of a game object, relative to its parent. Euler
// angles are in degrees and apply z, then x, then y (so yaw is the last turn).
// World values are computed from the parent chain when asked for.
class Transform {
  public:
    explicit Transform(GameObject& owner) : owner_(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return *owner_; }

    glm::vec3 LocalPosition() const { return localPosition_; }
    void SetLocalPosition(glm::vec3 position) { localPosition_ = position; }
    glm::quat LocalRotation() const { return localRotation_; }
    void SetLocalRotation(glm::quat rotation) { localRotation_ = rotation; }
    glm::vec3 LocalEulerAngles() const;
    void SetLocalEulerAngles(glm::vec3 degrees);
    glm::vec3 LocalScale() const { return localScale_; }
    void SetLocalScale(glm::vec3 scale) { localScale_ = scale; }

    glm::vec3 Position() const;
    void SetPosition(glm::vec3 position);
    glm::quat Rotation() const;
    void SetRotation(glm::quat rotation);
    glm::vec3 EulerAngles() const;
    void SetEulerAngles(glm::vec3 degrees);
    // World scale, ignoring any shear from rotated, non-uniformly scaled parents.
    glm::vec3 LossyScale() const;

    glm::mat4 LocalMatrix() const;
    glm::mat4 LocalToWorldMatrix() const;
    glm::vec3 TransformPoint(glm::vec3 localPoint) const;

    Transform* Parent() const { return parent_; }
    // Re-parents this transform (nullptr: the scene root). With keepWorld the world
    // position, rotation and scale stay as they were; otherwise the local values do.
    // Activation of the subtree follows the new parent's.
    void SetParent(Transform* parent, bool keepWorld = true);
    // Room for `count` children, so parenting up to that many later allocates nothing.
    void ReserveChildren(int count) { children_.reserve(static_cast<std::size_t>(count)); }
    int ChildCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const { return children_[static_cast<std::size_t>(index)]; }
    bool IsChildOf(const Transform& ancestor) const;

    static glm::quat EulerToQuat(glm::vec3 degrees);
    // Degrees in [0, 360) for each axis.
    static glm::vec3 QuatToEuler(glm::quat rotation);

  private:
    friend class GameObject;
    friend class Runtime;
    void DetachFromParent();

    GameObject* owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale_{1.0f};
};

}  // namespace engine
