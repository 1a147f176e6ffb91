/*
 * Controls one ring from setup to its return to the pool. InitValues marks and paints the slices,
 * GetClosestStackPartController tells the ball which slice it meets, and ShatterAllParts breaks
 * the ring and starts the coroutines that shrink the debris and retire the ring. Rings also
 * register themselves in a list held by the game context.
 */
#include "gameplay/stack_controller.h"

#include <algorithm>

#include "engine/core/game_context.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/wiring.h"
#include "gameplay/ingame_manager.h"
#include "gameplay/player_controller.h"
#include "gameplay/stack_part_controller.h"

namespace brimtol {

namespace {
std::vector<StackController*>& EnabledList() {
    return engine::GameContext::Current().Components<StackController>();
}
}  // namespace

const std::vector<StackController*>& StackController::All() {
    return EnabledList();
}

void StackController::Awake() {
    // Registration follows Awake and OnDestroy, not enabling, so a pooled ring that is switched
    // off stays listed.
    EnabledList().push_back(this);
}

void StackController::OnDestroy() {
    std::erase(EnabledList(), this);
}

void StackController::CheckWiring(engine::Wiring& wiring) const {
    wiring.Require("stackPartMeshRender", stackPartMeshRender);
    wiring.RequireEach("stackPartControls", stackPartControls);
    wiring.RequireInstance("IngameManager", IngameManager::Instance());
    wiring.RequireInstance("PlayerController", PlayerController::Instance());
}

float StackController::GetYSize() const {
    return stackPartMeshRender->WorldBounds().size().y;
}

float StackController::GetTopYAxis() const {
    // Takes the ring's position as the middle of its height: a slice 0.5 high at y = 3 has its top
    // at 3.25.
    return transform().Position().y + 0.5f * GetYSize();
}

void StackController::InitValues(float yAngle,
                                 const std::shared_ptr<std::vector<int>>& listDeadlyPartIndex,
                                 const std::shared_ptr<engine::Material>& normalPart,
                                 const std::shared_ptr<engine::Material>& deadlyPart) {
    for (std::size_t i = 0; i < stackPartControls.size(); ++i) {
        // A null list means no deadly slices. Every slice is set either way, so a reused ring
        // keeps no deadly flags from its last use: a list of 0 and 3 marks just those two.
        const bool deadly = listDeadlyPartIndex != nullptr &&
                            std::find(listDeadlyPartIndex->begin(), listDeadlyPartIndex->end(),
                                      static_cast<int>(i)) != listDeadlyPartIndex->end();
        StackPartController* part = stackPartControls[i];
        part->SetIsDeadlyPart(deadly);
        part->SetMaterial(deadly ? deadlyPart : normalPart);
    }
    transform().SetEulerAngles(glm::vec3(0.0f, yAngle, 0.0f));
}

StackPartController* StackController::GetClosestStackPartController() const {
    float bestDistance = 1000.0f;
    StackPartController* best = nullptr;
    const glm::vec3 ballPosition = PlayerController::Instance()->transform().Position();
    for (StackPartController* part : stackPartControls) {
        const float distance = glm::distance(part->GetCenterMeshPosition(), ballPosition);
        // The strict comparison keeps the earlier slice on a tie.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = part;
        }
    }
    return best;
}

void StackController::ShatterAllParts() {
    // The flag is set and the ring detached, in its world pose, before the manager is told, so the
    // manager finds it already broken and off the tower.
    isShattered = true;
    transform().SetParent(nullptr, true);
    IngameManager::Instance()->UpdateCurrentBrokenStack();
    for (StackPartController* part : stackPartControls) {
        part->Shatter();
    }
    StartCoroutine(CRDisableObject());
    // This check also protects the division by partShrinkTime in CRShrinkingParts.
    if (partShrinkTime > 0.0f) {
        StartCoroutine(CRShrinkingParts());
    }
}

engine::Routine StackController::CRShrinkingParts() {
    float t = 0.0f;
    for (;;) {
        t += engine::Time::DeltaTime();
        // Quick at first: a tenth of a second after the break a slice is little over half its
        // size (with a shrink time of 0.4 s).
        const float left = std::clamp(1.0f - t / partShrinkTime, 0.0f, 1.0f);
        for (StackPartController* part : stackPartControls) {
            // Squaring makes the shrink slow down towards the end: with 0.4 seconds, 0.2 seconds
            // in, left is 0.5 and the scale is a quarter.
            part->ShrinkTo(left * left);
        }
        if (t >= partShrinkTime) {
            // Gone from sight: nothing left to simulate until the ring returns to the pool.
            for (StackPartController* part : stackPartControls) {
                part->rigid->SetKinematic(true);
            }
            co_return;
        }
        co_await engine::WaitFrame{};
    }
}

engine::Routine StackController::CRDisableObject() {
    co_await engine::WaitSeconds{1.0};
    // Anything attached to the slices, such as splashes, is let go first, so it is neither hidden
    // with the ring nor carried into its next use.
    for (StackPartController* part : stackPartControls) {
        part->RemoveAllChilds();
    }
    isShattered = false;
    // Comes last because an inactive ring counts as free in the pool; by now its flag is cleared
    // and its slices hold no children.
    gameObject().SetActive(false);
}

}  // namespace brimtol
