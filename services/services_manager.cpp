/*
 * Keeps one service registry alive across scene loads. Awake lets the first instance claim the
 * slot that Instance reads.
 */
#include "services/services_manager.h"

#include "engine/core/game_object.h"
#include "engine/core/single_instance.h"
#include "engine/core/wiring.h"

namespace brimtol {

ServicesManager* ServicesManager::Instance() {
    return engine::SingleInstance<ServicesManager>::Get();
}

void ServicesManager::Awake() {
    if (!engine::SingleInstance<ServicesManager>::KeepFirst(this)) {
        // Immediate, so the duplicate's services never start.
        engine::GameObject::Destroy(&gameObject());
        // The object has just been destroyed, so nothing after this may touch it, the
        // DontDestroyOnLoad call included.
        return;
    }
    engine::GameObject::DontDestroyOnLoad(&gameObject());
}

void ServicesManager::CheckWiring(engine::Wiring& wiring) const {
    wiring.Require("soundManager", soundManager);
    wiring.Require("shareManager", shareManager);
    wiring.Require("leaderboardManager", leaderboardManager);
}

}  // namespace brimtol
