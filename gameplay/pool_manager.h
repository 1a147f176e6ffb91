#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/object_ref.h"
#include "engine/core/prefab.h"
#include "records/stack_type.h"

namespace brimtol {

class StackController;

// Hands out rings by kind, cloning a template only when no free ring of that kind
// exists. A ring is free when it is not active in the hierarchy; none is destroyed.
class PoolManager : public engine::Component {
  public:
    // A ring template: what the editor's template object is here.
    struct StackPrefab {
        brimtol::StackType stackType;
        engine::Prefab prefab;
    };

    std::vector<StackPrefab> stackPrefabs;

    static PoolManager* Instance();

    // A free ring of the kind, inactive; the caller places and activates it. Returns
    // nullptr (with one line on stderr) for a kind that has no template.
    StackController* GetStackController(brimtol::StackType stackType);
    const std::vector<StackController*>& ListStackControl() const { return listStackControl; }

    void Awake() override;
    void OnDestroy() override;
    void CheckWiring(engine::Wiring& wiring) const override;

  private:
    std::vector<StackController*> listStackControl;
};

}  // namespace brimtol
