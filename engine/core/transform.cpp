/*
 * Stores local position, rotation and scale, and computes world values by walking up the parent
 * pointers on each call, with nothing cached. The world setters run the other way, undoing the
 * parent's part to find the local value to store. SetParent updates the parent pointer and the
 * child list together and refuses cycles, which would keep the upward walks from ending.
 */
#include "engine/core/transform.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/game_object.h"
#include "engine/core/portable_math.h"

namespace engine {

namespace {

float NormalizeDegrees(float degrees) {
    // fmod keeps the sign of its input, so -450 gives -90 here and 270 after the correction.
    float d = std::fmod(degrees, 360.0f);
    if (d < 0.0f) {
        d += 360.0f;
    }
    // fmod of a value a hair below 0 can round back up to exactly 360.
    return d >= 360.0f ? 0.0f : d;
}

}  // namespace

glm::quat Transform::EulerToQuat(glm::vec3 degrees) {
    const glm::vec3 r = glm::radians(degrees);
    const glm::quat qx = portable::AngleAxis(r.x, glm::vec3(1, 0, 0));
    const glm::quat qy = portable::AngleAxis(r.y, glm::vec3(0, 1, 0));
    const glm::quat qz = portable::AngleAxis(r.z, glm::vec3(0, 0, 1));
    // The rightmost factor turns a vector first, hence z, x, y. QuatToEuler takes the angles apart
    // in this same order, so the two must change together.
    return qy * qx * qz;
}

glm::vec3 Transform::QuatToEuler(glm::quat rotation) {
    // m[col][row]; for R = Ry * Rx * Rz, R(1,2) = -sin x.
    const glm::mat3 m = glm::mat3_cast(glm::normalize(rotation));
    // Rounding can push this entry just past 1 in size, outside the domain of asin.
    const float sinX = std::clamp(-m[2][1], -1.0f, 1.0f);
    float x = portable::Asin(sinX);
    float y;
    float z;
    if (std::abs(sinX) < 0.9999999f) {
        y = portable::Atan2(m[2][0], m[2][2]);
        z = portable::Atan2(m[0][1], m[1][1]);
    } else {
        // With x at 90 or -90 degrees, y and z turn about the same axis and only their combination
        // can be recovered. It all goes to y: (90, 30, 10) comes back as (90, 20, 0).
        y = portable::Atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    return {NormalizeDegrees(glm::degrees(x)), NormalizeDegrees(glm::degrees(y)),
            NormalizeDegrees(glm::degrees(z))};
}

glm::vec3 Transform::LocalEulerAngles() const {
    return QuatToEuler(localRotation_);
}

void Transform::SetLocalEulerAngles(glm::vec3 degrees) {
    localRotation_ = EulerToQuat(degrees);
}

glm::mat4 Transform::LocalMatrix() const {
    glm::mat4 m = glm::mat4_cast(localRotation_);
    // Scaling the columns applies the scale before the rotation, along the local axes.
    m[0] *= localScale_.x;
    m[1] *= localScale_.y;
    m[2] *= localScale_.z;
    m[3] = glm::vec4(localPosition_, 1.0f);
    return m;
}

glm::mat4 Transform::LocalToWorldMatrix() const {
    return parent_ != nullptr ? parent_->LocalToWorldMatrix() * LocalMatrix() : LocalMatrix();
}

glm::vec3 Transform::TransformPoint(glm::vec3 localPoint) const {
    return glm::vec3(LocalToWorldMatrix() * glm::vec4(localPoint, 1.0f));
}

glm::vec3 Transform::Position() const {
    return parent_ != nullptr ? parent_->TransformPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(glm::vec3 position) {
    if (parent_ == nullptr) {
        localPosition_ = position;
        return;
    }
    localPosition_ =
        glm::vec3(glm::inverse(parent_->LocalToWorldMatrix()) * glm::vec4(position, 1.0f));
}

glm::quat Transform::Rotation() const {
    return parent_ != nullptr ? parent_->Rotation() * localRotation_ : localRotation_;
}

void Transform::SetRotation(glm::quat rotation) {
    localRotation_ = parent_ != nullptr ? glm::inverse(parent_->Rotation()) * rotation : rotation;
}

glm::vec3 Transform::EulerAngles() const {
    return QuatToEuler(Rotation());
}

void Transform::SetEulerAngles(glm::vec3 degrees) {
    SetRotation(EulerToQuat(degrees));
}

glm::vec3 Transform::LossyScale() const {
    return parent_ != nullptr ? parent_->LossyScale() * localScale_ : localScale_;
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    // Starts at this transform itself, so SetParent also refuses to make a transform its own
    // parent.
    for (const Transform* t = this; t != nullptr; t = t->parent_) {
        if (t == &ancestor) {
            return true;
        }
    }
    return false;
}

void Transform::DetachFromParent() {
    if (parent_ == nullptr) {
        return;
    }
    auto& siblings = parent_->children_;
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    parent_ = nullptr;
}

void Transform::SetParent(Transform* parent, bool keepWorld) {
    if (parent == parent_ || (parent != nullptr && parent->IsChildOf(*this))) {
        return;
    }
    // Read before the links change, since these getters follow parent_.
    const glm::vec3 worldPosition = Position();
    const glm::quat worldRotation = Rotation();
    const glm::vec3 worldScale = LossyScale();
    DetachFromParent();
    parent_ = parent;
    if (parent != nullptr) {
        parent->children_.push_back(this);
    }
    if (keepWorld) {
        SetPosition(worldPosition);
        SetRotation(worldRotation);
        // Divided per axis: world scale 6 under a parent of scale 2 is stored as 3, so the
        // parent's scale must not be 0.
        localScale_ = parent != nullptr ? worldScale / parent->LossyScale() : worldScale;
    }
    owner_->OnParentChanged();
}

}  // namespace engine
