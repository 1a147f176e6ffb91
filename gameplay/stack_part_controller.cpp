/*
 * Moves a ring slice between resting in its slot, kinematic, and flying off under physics.
 * OnEnable finds unset components and records the local pose; Shatter frees the body and a
 * coroutine kicks it after a fixed-step wait; OnDisable freezes it and puts the recorded pose
 * back, so the slice can be shattered again after the next enabling.
 */
#include "gameplay/stack_part_controller.h"

#include "engine/core/effect_random.h"
#include "engine/core/game_object.h"
#include "engine/core/wiring.h"
#include "gameplay/stack_controller.h"

namespace brimtol {

void StackPartController::SetMaterial(std::shared_ptr<engine::Material> material) {
    meshRenderer->SetSharedMaterial(std::move(material));
}

void StackPartController::Shatter() {
    rigid->SetKinematic(false);
    StartCoroutine(CRHandleShattering());
}

engine::Routine StackPartController::CRHandleShattering() {
    forcePoint = transform().Parent()->Position();
    const glm::vec3 centre = meshRenderer->WorldBounds().center;
    // Sideways is away from the parent on x: with the parent at 0 and the centre at 2, the
    // difference is -2 and the side is +x, so dir is about (0.55, 0.83, 0). A slice centred
    // exactly on the parent's x goes to -x.
    const glm::vec3 side =
        forcePoint.x - centre.x < 0.0f ? glm::vec3(1, 0, 0) : glm::vec3(-1, 0, 0);
    dir = glm::normalize(glm::vec3(0.0f, 1.5f, 0.0f) + side);
    co_await engine::WaitFixedStep{};

    const float f = kickScale * engine::EffectRandom::Range(30.0f, 45.0f);
    const float t = kickScale * engine::EffectRandom::Range(110.0f, 180.0f);
    rigid->AddForceAtPosition(dir * f, forcePoint, engine::ForceMode::Impulse);
    rigid->AddTorque(glm::vec3(-t, 0.0f, 0.0f), engine::ForceMode::Force);
    rigid->SetVelocity(glm::vec3(0.0f, -15.0f, 0.0f));
}

glm::vec3 StackPartController::GetCenterMeshPosition() const {
    return meshRenderer->WorldBounds().center;
}

void StackPartController::RemoveAllChilds() {
    engine::Transform& self = transform();
    // Unparenting takes the child out of the list, so index 0 is a new child on each pass; an
    // index counting up would skip some.
    while (self.ChildCount() > 0) {
        self.GetChild(0)->SetParent(nullptr, true);
    }
}

void StackPartController::ShrinkTo(float factor) {
    // Scaling starts from the recorded size, so calls do not compound: 0.5 and then 0.25 leaves a
    // quarter, not an eighth.
    transform().SetLocalScale(originalLocalScale * factor);
}

void StackPartController::CheckWiring(engine::Wiring& wiring) const {
    // Set by the builder or found on enabling, as OnEnable does; either way it must be there.
    wiring.Require("rigid",
                   rigid != nullptr ? rigid : gameObject().GetComponent<engine::Rigidbody>());
    wiring.Require("meshRenderer", meshRenderer != nullptr
                                       ? meshRenderer
                                       : gameObject().GetComponent<engine::MeshRenderer>());
    // The shattering kick comes from the ring's origin, the part's parent.
    wiring.Require("parent", transform().Parent());
}

void StackPartController::OnEnable() {
    if (meshRenderer == nullptr) {
        meshRenderer = gameObject().GetComponent<engine::MeshRenderer>();
    }
    if (rigid == nullptr) {
        rigid = gameObject().GetComponent<engine::Rigidbody>();
    }
    if (stackControllerParent == nullptr && transform().Parent() != nullptr) {
        stackControllerParent = transform().Parent()->gameObject().GetComponent<StackController>();
    }
    // Recorded anew on each enabling, so the slice must already be in its slot at its full size by
    // then: this pose is what OnDisable restores.
    originalLocalPos = transform().LocalPosition();
    originalLocalAngles = transform().LocalEulerAngles();
    originalLocalScale = transform().LocalScale();
}

void StackPartController::OnDisable() {
    rigid->SetKinematic(true);
    transform().SetLocalPosition(originalLocalPos);
    transform().SetLocalEulerAngles(originalLocalAngles);
    transform().SetLocalScale(originalLocalScale);
}

}  // namespace brimtol
