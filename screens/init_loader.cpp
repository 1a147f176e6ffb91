/*
 * Waits, then chooses the scene; the replay queue is checked after the wait, so one queued
 * meanwhile counts.
 */
#include "screens/init_loader.h"

#include "engine/core/scene_manager.h"
#include "gameplay/replay_playback.h"

namespace brimtol {

void InitLoader::Start() {
    StartCoroutine(LoadMainScene());
}

engine::Routine InitLoader::LoadMainScene() {
    co_await engine::WaitSeconds{2.0};
    engine::SceneManager::LoadScene(ReplayPlayback::HasQueued() ? "Ingame" : mainSceneName);
}

}  // namespace brimtol
