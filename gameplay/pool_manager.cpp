#include "gameplay/pool_manager.h"

#include <cstdio>

#include "engine/core/game_object.h"
#include "gameplay/stack_controller.h"

namespace brimtol {

namespace {
engine::Ref<PoolManager>& Registered() {
    static engine::Ref<PoolManager> instance;
    return instance;
}
}  // namespace

PoolManager* PoolManager::Instance() {
    return Registered().Get();
}

void PoolManager::Awake() {
    if (PoolManager* older = Registered().Get()) {
        engine::GameObject::Destroy(&older->gameObject());
    }
    Registered() = this;
}

void PoolManager::OnDestroy() {
    if (Registered().Get() == this) {
        Registered() = nullptr;
    }
}

StackController* PoolManager::GetStackController(brimtol::StackType stackType) {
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
        clone->SetActive(false);
        listStackControl.push_back(ring);
        return ring;
    }
    std::fprintf(stderr, "brimtol: the ring pool has no template for %s\n",
                 StackTypeName(stackType));
    return nullptr;
}

}  // namespace brimtol
