#pragma once

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "records/stack_type.h"

namespace brimtol {

class StackPartController;

// One ring of the tower: equal slices around the pillar. The ball lands on it and
// shatters it; a shattered ring returns itself to the pool one second later.
class StackController : public engine::Component {
  public:
    brimtol::StackType stackType = brimtol::StackType::STACK_8_PARTS;
    // The reference slice whose box gives the ring's height and top.
    engine::MeshRenderer* stackPartMeshRender = nullptr;
    // Slices in a fixed order; deadly-part indices refer to this order.
    std::vector<StackPartController*> stackPartControls;
    // Seconds over which the slices of a shattered ring shrink to nothing, so the debris
    // clears the view; 0 leaves them whole.
    float partShrinkTime = 0.0f;

    brimtol::StackType StackType() const { return stackType; }
    bool IsShattered() const { return isShattered; }
    void SetIsShattered(bool value) { isShattered = value; }

    float GetYSize() const;
    float GetTopYAxis() const;
    // Paints and flags every slice (deadly where listed) and sets the ring's world yaw.
    void InitValues(float yAngle, const std::shared_ptr<std::vector<int>>& listDeadlyPartIndex,
                    const std::shared_ptr<engine::Material>& normalPart,
                    const std::shared_ptr<engine::Material>& deadlyPart);
    // The slice nearest to the ball; nullptr when none is within 1000 units.
    StackPartController* GetClosestStackPartController() const;
    void ShatterAllParts();

    // Every ring of the scene, in creation order, active or not.
    static const std::vector<StackController*>& All();

    void Awake() override;
    void OnDestroy() override;
    void CheckWiring(engine::Wiring& wiring) const override;

  private:
    engine::Routine CRDisableObject();
    engine::Routine CRShrinkingParts();

    bool isShattered = false;
};

}  // namespace brimtol
