/*
 * Shows the short-lived effects of play (fading rings, splash decals and dust) from three pools of
 * objects that are reused instead of destroyed. Awake fills the pools and switches their objects
 * off. A Create call then takes a free object, places it, switches it on and starts it. Being
 * inactive is what marks an object as free, so no separate list of free objects is kept.
 */
#include "gameplay/effect_manager.h"

#include <algorithm>

#include "engine/core/effect_random.h"
#include "engine/core/game_object.h"
#include "engine/core/single_instance.h"
#include "engine/core/wiring.h"
#include "gameplay/fading_stack_controller.h"
#include "gameplay/splashes_texture_controller.h"

namespace brimtol {

EffectManager* EffectManager::Instance() {
    return engine::SingleInstance<EffectManager>::Get();
}

void EffectManager::Awake() {
    engine::SingleInstance<EffectManager>::Replace(this);
    Warm(listFadingStackControl, fadingStackPrefab, warmPoolSizes.fadingStacks);
    Warm(listSplashesTextureControl, splashesTexturePrefab, warmPoolSizes.splashesTextures);
    Warm(listSplashesDustParticle, splashesDustPrefab, warmPoolSizes.splashesDusts);
    // Put away only once all are made: the engine's lists of what is enabled grew to hold every
    // effect at once, so showing them in play never grows them.
    PutAway(listFadingStackControl);
    PutAway(listSplashesTextureControl);
    PutAway(listSplashesDustParticle);
}

void EffectManager::OnDestroy() {
    engine::SingleInstance<EffectManager>::Clear(this);
}

void EffectManager::CheckWiring(engine::Wiring& wiring) const {
    wiring.Require("fadingStackPrefab", fadingStackPrefab);
    wiring.Require("splashesTexturePrefab", splashesTexturePrefab);
    wiring.Require("splashesDustPrefab", splashesDustPrefab);
}

template <class T>
void EffectManager::Warm(std::vector<T*>& pool, const engine::Prefab& prefab, int count) {
    // A manager without its prefab has none to make; its wiring check says so.
    if (!prefab) {
        return;
    }
    // The clamp matters for a negative count: cast directly, -1 would become a huge size to
    // reserve. The loop below makes nothing for it.
    pool.reserve(static_cast<std::size_t>(std::max(count, 0)));
    while (static_cast<int>(pool.size()) < count) {
        pool.push_back(engine::Instantiate(prefab)->GetComponent<T>());
    }
}

template <class T>
void EffectManager::PutAway(const std::vector<T*>& pool) {
    for (T* effect : pool) {
        effect->gameObject().SetActive(false);
    }
}

// Returns the first inactive effect, or makes one and adds it when all are in use, so a pool of 3
// grows to 4 on a fourth overlapping request. The caller must switch the result on before the next
// take, or the same object may be handed out twice. The pool keeps raw pointers, so finished
// effects are to be switched off, not destroyed.
template <class T>
T* EffectManager::TakeFree(std::vector<T*>& pool, const engine::Prefab& prefab) {
    for (T* effect : pool) {
        if (!effect->gameObject().activeInHierarchy()) {
            return effect;
        }
    }
    engine::GameObject* made = engine::Instantiate(prefab);
    T* effect = made->GetComponent<T>();
    pool.push_back(effect);
    return effect;
}

void EffectManager::CreateFadingStackEffect(glm::vec3 pos) {
    FadingStackController* ring = TakeFree(listFadingStackControl, fadingStackPrefab);
    ring->transform().SetPosition(pos);
    ring->gameObject().SetActive(true);
    ring->StartFade(fadingStackScale, fadingStackTime);
}

void EffectManager::CreateSplashesTextureEffect(glm::vec3 pos, engine::Color color,
                                                engine::Transform* parent) {
    SplashesTextureController* decal = TakeFree(listSplashesTextureControl, splashesTexturePrefab);
    engine::Transform& t = decal->transform();
    t.SetPosition(pos);
    t.SetEulerAngles({90.0f, static_cast<float>(engine::EffectRandom::Range(0, 360)), 0.0f});
    t.SetParent(parent, true);
    decal->gameObject().SetActive(true);
    decal->FadeOut(color);
}

void EffectManager::CreateSplashesDustEffect(glm::vec3 pos) {
    engine::ParticleSystem* dust = TakeFree(listSplashesDustParticle, splashesDustPrefab);
    dust->transform().SetPosition(pos);
    dust->gameObject().SetActive(true);
    StartCoroutine(CRPlayParticle(dust));
}

// Switching the object off after the wait is what returns it to the pool. Until then a second dust
// effect takes another object.
engine::Routine EffectManager::CRPlayParticle(engine::ParticleSystem* par) {
    par->Play();
    co_await engine::WaitSeconds{par->startLifetime()};
    par->gameObject().SetActive(false);
}

}  // namespace brimtol
