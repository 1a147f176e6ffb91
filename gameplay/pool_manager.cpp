/*
 * Keeps every ring it has cloned in one list and reuses those that are inactive, so the list grows
 * only when demand for a kind exceeds its free rings. Rings come back simply by being deactivated.
 */
#include "gameplay/pool_manager.h"

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/single_instance.h"
#include "engine/core/wiring.h"
#include "gameplay/stack_controller.h"

namespace brimtol {

PoolManager* PoolManager::Instance() {
    return engine::SingleInstance<PoolManager>::Get();
}

void PoolManager::Awake() {
    engine::SingleInstance<PoolManager>::Replace(this);
}

void PoolManager::OnDestroy() {
    engine::SingleInstance<PoolManager>::Clear(this);
}

void PoolManager::CheckWiring(engine::Wiring& wiring) const {
    for (std::size_t i = 0; i < stackPrefabs.size(); ++i) {
        wiring.Require("stackPrefabs[" + std::to_string(i) + "].prefab", stackPrefabs[i].prefab);
    }
}

StackController* PoolManager::GetStackController(brimtol::StackType stackType) {
    // Being inactive is the sole mark of a free ring, so activate one before asking for the same
    // kind again, or the same ring is returned twice.
    for (StackController* ring : listStackControl) {
        if (!ring->gameObject().activeInHierarchy() && ring->StackType() == stackType) {
            return ring;
        }
    }
    for (const StackPrefab& stackPrefab : stackPrefabs) {
        if (stackPrefab.stackType != stackType) {
            continue;
        }
        engine::GameObject* clone = engine::Instantiate(stackPrefab.prefab);
        auto* ring = clone->GetComponent<StackController>();
        // Switched off at once, so a new clone reaches the caller in the same inactive state as a
        // reused ring.
        clone->SetActive(false);
        listStackControl.push_back(ring);
        return ring;
    }
    engine::Log::Error(std::string("the ring pool has no template for ") +
                       StackTypeName(stackType));
    return nullptr;
}

}  // namespace brimtol
