#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/core/color.h"
#include "engine/core/component.h"
#include "engine/core/prefab.h"
#include "engine/core/transform.h"
#include "engine/render/particle_system.h"

namespace brimtol {

class FadingStackController;
class SplashesTextureController;

// Makes the ball's short-lived effects (fading ring, splash decal, dust) from three
// pools that only grow: an effect hides itself when done and is then reused.
class EffectManager : public engine::Component {
  public:
    // How many of each effect a pool makes when the manager is made, all free: enough for the
    // busiest moment of a level, so that play itself makes none. Past them a pool still makes
    // one whenever every effect of its kind is in use.
    struct PoolSizes {
        int fadingStacks = 0;
        int splashesTextures = 0;
        int splashesDusts = 0;
    };

    engine::Prefab fadingStackPrefab;
    engine::Prefab splashesTexturePrefab;
    engine::Prefab splashesDustPrefab;
    PoolSizes warmPoolSizes;
    // How far the fading ring widens (times its width) and in how many seconds.
    float fadingStackScale = 2.5f;
    float fadingStackTime = 0.5f;

    static EffectManager* Instance();

    void CreateFadingStackEffect(glm::vec3 pos);
    void CreateSplashesTextureEffect(glm::vec3 pos, engine::Color color, engine::Transform* parent);
    void CreateSplashesDustEffect(glm::vec3 pos);

    const std::vector<FadingStackController*>& ListFadingStackControl() const {
        return listFadingStackControl;
    }
    const std::vector<SplashesTextureController*>& ListSplashesTextureControl() const {
        return listSplashesTextureControl;
    }
    const std::vector<engine::ParticleSystem*>& ListSplashesDustParticle() const {
        return listSplashesDustParticle;
    }

    void Awake() override;
    void OnDestroy() override;
    void CheckWiring(engine::Wiring& wiring) const override;

  private:
    template <class T>
    static void Warm(std::vector<T*>& pool, const engine::Prefab& prefab, int count);
    template <class T>
    static void PutAway(const std::vector<T*>& pool);
    template <class T>
    T* TakeFree(std::vector<T*>& pool, const engine::Prefab& prefab);
    engine::Routine CRPlayParticle(engine::ParticleSystem* par);

    std::vector<FadingStackController*> listFadingStackControl;
    std::vector<SplashesTextureController*> listSplashesTextureControl;
    std::vector<engine::ParticleSystem*> listSplashesDustParticle;
};

}  // namespace brimtol
