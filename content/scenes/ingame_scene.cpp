#include "content/scenes/ingame_scene.h"

#include <memory>

#include "content/art/splash_sprite.h"
#include "content/scenes/services_setup.h"
#include "content/scenes/view_manager_setup.h"
#include "engine/core/game_object.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_builders.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/trail_renderer.h"
#include "gameplay/camera_controller.h"
#include "gameplay/center_pillar_controller.h"
#include "gameplay/effect_manager.h"
#include "gameplay/fading_stack_controller.h"
#include "gameplay/ingame_manager.h"
#include "gameplay/player_controller.h"
#include "gameplay/pool_manager.h"
#include "gameplay/replay_playback.h"
#include "gameplay/replay_recorder.h"
#include "gameplay/splashes_texture_controller.h"
#include "gameplay/stack_controller.h"
#include "gameplay/stack_part_controller.h"

namespace brimtol {

namespace {

using engine::Color;
using engine::GameObject;
using L = IngameLayout;

// What the effect pools make at load. The bot and the scripted players, over 30 seeds of every
// entry of the shipped table, never had more than 19 fading rings, 18 decals and 4 dusts at
// once; an immortal ball smashes at most a ring a frame and a fading ring lasts 0.5 s, which
// makes 31 at 60 frames a second.
constexpr EffectManager::PoolSizes kEffectPools{
    .fadingStacks = 32, .splashesTextures = 24, .splashesDusts = 6};

GameObject* MeshObject(const char* name, std::shared_ptr<const engine::Mesh> mesh,
                       std::shared_ptr<engine::Material> material, engine::Transform* parent) {
    GameObject* object = GameObject::Create(name, parent);
    auto* renderer = object->AddComponent<engine::MeshRenderer>();
    renderer->SetMesh(std::move(mesh));
    renderer->SetSharedMaterial(std::move(material));
    return object;
}

// Reduced motion: what moves on its own moves less. Particles come fewer, slower and shorter
// lived, shattered slices are kicked off gently and shrink away sooner, the fading ring widens
// less, more slowly and fainter, and nothing flashes.
struct Calm {
    bool on = false;

    // Two fifths as many particles (rounded up), half as fast, living 70 % as long.
    engine::ParticleSystem::Settings Particles(engine::ParticleSystem::Settings s) const {
        if (on) {
            s.burstCount = (s.burstCount * 2 + 4) / 5;
            s.maxParticles = (s.maxParticles * 2 + 4) / 5;
            s.emissionRate *= 0.4f;
            s.startSpeedMin *= 0.5f;
            s.startSpeedMax *= 0.5f;
            s.gravity *= 0.5f;
            s.startLifetime *= 0.7f;
        }
        return s;
    }
};

engine::Prefab RingPrefab(StackType type, Calm calm) {
    const int parts = PartCount(type);
    // Slices sit a hair apart so the ring reads as slices; the gap is cosmetic.
    auto slice = engine::BuildRingSliceMesh(parts, L::kRingInnerRadius, L::kRingOuterRadius,
                                            L::kRingThickness, 1.0f);
    // Each slice's object sits at the slice's middle, so a body's centre of mass is its
    // own: the shatter kick at the ring's centre then tumbles it.
    const glm::vec3 middle = slice->bounds().center;
    for (engine::Vertex& vertex : slice->vertices) {
        vertex.position -= middle;
    }
    slice->RecalculateBounds();
    auto placeholder = std::make_shared<engine::Material>();
    return [type, parts, slice, placeholder, middle, calm] {
        GameObject* root = GameObject::Create(std::string("Ring ") + StackTypeName(type));
        // Its parts, and every decal that may be left on it: a decal stays on its ring after it
        // has faded, until its next bounce takes it elsewhere.
        root->transform().ReserveChildren(parts + kEffectPools.splashesTextures);
        auto* ring = root->AddComponent<StackController>();
        ring->stackType = type;
        for (int i = 0; i < parts; ++i) {
            GameObject* partObject = MeshObject("Part", slice, placeholder, &root->transform());
            const glm::vec3 angles(0.0f, 360.0f * static_cast<float>(i) / parts, 0.0f);
            partObject->transform().SetLocalEulerAngles(angles);
            partObject->transform().SetLocalPosition(engine::Transform::EulerToQuat(angles) *
                                                     middle);
            auto* body = partObject->AddComponent<engine::Rigidbody>();
            body->SetKinematic(true);
            // Light, so the kick throws a slice up and out of the ball's way within a few
            // frames instead of letting it fall with the driving ball.
            body->SetMass(0.6f);
            auto* part = partObject->AddComponent<StackPartController>();
            part->meshRenderer = partObject->GetComponent<engine::MeshRenderer>();
            part->rigid = body;
            part->kickScale = calm.on ? 0.4f : 1.0f;
            part->SetStackControllerParent(ring);
            ring->stackPartControls.push_back(part);
        }
        ring->stackPartMeshRender = ring->stackPartControls.front()->meshRenderer;
        ring->partShrinkTime = calm.on ? 0.25f : 0.4f;
        return root;
    };
}

engine::ParticleSystem* Particles(const char* name, engine::Transform* parent,
                                  const engine::ParticleSystem::Settings& settings) {
    GameObject* object = GameObject::Create(name, parent);
    auto* system = object->AddComponent<engine::ParticleSystem>();
    system->settings = settings;
    return system;
}

engine::ParticleSystem::Settings Burst(Color start, int count, float speed, float lifetime) {
    engine::ParticleSystem::Settings s;
    s.startColor = start;
    s.endColor = start.WithAlpha(0.0f);
    s.burstCount = count;
    s.emissionRate = 0.0f;
    s.startLifetime = lifetime;
    s.startSpeedMin = speed * 0.5f;
    s.startSpeedMax = speed;
    s.coneAngleDegrees = 180.0f;
    s.maxParticles = count;
    return s;
}

// Flames that stay with the ball, however fast it drives: born about it in its own space,
// licking upwards, yellow-orange at birth and red as they die. About seventy live at once:
// they pile up over so small a patch that more only add blended layers (each of them paid for
// by the rasteriser) behind a colour that is already solid.
engine::ParticleSystem::Settings Flames() {
    engine::ParticleSystem::Settings s;
    s.loop = true;
    s.worldSpace = false;
    s.startColor = {1.0f, 0.62f, 0.12f, 0.95f};
    s.endColor = {0.9f, 0.08f, 0.0f, 0.0f};
    s.emissionRate = 200.0f;
    s.startLifetime = 0.35f;
    s.startSpeedMin = 1.2f;
    s.startSpeedMax = 3.2f;
    s.startSizeMin = 0.4f;
    s.startSizeMax = 0.8f;
    s.gravity = {0.0f, 6.0f, 0.0f};
    s.coneAngleDegrees = 60.0f;
    s.maxParticles = 80;
    return s;
}

// The ball's death: a cloud of dots in its colour (set with the ball's colour) thrown up
// from where it died, slow enough to stay there for about a second.
engine::ParticleSystem::Settings DeathBurst() {
    engine::ParticleSystem::Settings s = Burst(Color::White(), 80, 4.5f, 1.2f);
    s.startSpeedMin = 1.5f;
    s.startSizeMin = 0.3f;
    s.startSizeMax = 0.55f;
    s.coneAngleDegrees = 80.0f;
    s.gravity = {0.0f, -3.0f, 0.0f};
    return s;
}

CenterPillarController* BuildPillar() {
    GameObject* pillar = GameObject::Create("CenterPillar");
    pillar->transform().SetPosition({0.0f, L::kPillarY, L::kTowerZ});
    auto material = std::make_shared<engine::Material>();
    material->SetColor(L::kPillarColor);
    // The mesh hangs below the pillar's origin, so scaling y by the tower height
    // stretches it down the whole tower; in bands a few units high once stretched, so the
    // fog keeps to the distance from the eye down there instead of washing the whole pillar.
    // Built once per run: the costliest mesh of the scene, and it never changes.
    static const std::shared_ptr<const engine::Mesh> mesh =
        engine::BuildCylinderMesh(L::kPillarRadius, 1.0f, 24, 20);
    GameObject* body = MeshObject("PillarMesh", mesh, material, &pillar->transform());
    body->transform().SetLocalPosition({0.0f, -0.5f, 0.0f});
    return pillar->AddComponent<CenterPillarController>();
}

engine::Transform* BuildBottomPillar() {
    GameObject* bottom = GameObject::Create("BottomPillar");
    bottom->transform().SetPosition({0.0f, 0.0f, L::kTowerZ});
    auto material = std::make_shared<engine::Material>();
    material->SetColor({0.35f, 0.35f, 0.4f, 1.0f});
    GameObject* base =
        MeshObject("BottomPillarMesh", engine::BuildCylinderMesh(L::kRingOuterRadius, 3.0f, 32),
                   material, &bottom->transform());
    base->transform().SetLocalPosition({0.0f, -1.5f, 0.0f});
    return &bottom->transform();
}

PlayerController* BuildBall(Calm calm) {
    GameObject* ball = GameObject::Create("Ball");
    ball->transform().SetPosition({0.0f, L::kBallStartY, L::kBallZ});
    auto material = std::make_shared<engine::Material>();
    material->emission = 0.7f;
    auto* renderer = ball->AddComponent<engine::MeshRenderer>();
    renderer->SetMesh(engine::BuildSphereMesh(L::kBallRadius, 12, 18));
    renderer->SetSharedMaterial(material);

    GameObject* trail = GameObject::Create("Trail", &ball->transform());
    auto* trailRenderer = trail->AddComponent<engine::TrailRenderer>();
    trailRenderer->time = 0.25f;
    trailRenderer->startWidth = 2.0f * L::kBallRadius;

    auto* player = ball->AddComponent<PlayerController>();
    player->meshRender = renderer;
    player->playerMaterial = material;
    player->trailEffect = trail;
    player->explodeEffect = Particles("Explode", &ball->transform(), calm.Particles(DeathBurst()));
    player->fireEffect = Particles("Fire", &ball->transform(), calm.Particles(Flames()));
    return player;
}

void BuildCamera(std::vector<engine::ParticleSystem*>& completionEffects, Calm calm) {
    GameObject* camera = GameObject::Create("Main Camera");
    // Far enough back and steep enough that a bouncing ball lands at about 0.4 of the
    // picture's height, with room below for the camera's lag while the ball drives; a short
    // smoothing time keeps that lag small even at the speed of a drive through a whole level.
    // Reduced motion glides it down instead of snapping to each ring broken; the longer lag
    // still keeps a driving ball and the rings ahead of it in the picture.
    camera->transform().SetPosition({0.0f, 6.0f, -10.0f});
    camera->transform().SetEulerAngles({30.0f, 0.0f, 0.0f});
    camera->AddComponent<engine::Camera>();
    camera->AddComponent<CameraController>()->smoothTime = calm.on ? 0.1f : 0.06f;
    // Confetti in front of the camera, so it is seen wherever the level ends.
    const Color colours[] = {{1.0f, 0.85f, 0.2f, 1.0f}, {0.3f, 0.9f, 1.0f, 1.0f}};
    const float sides[] = {-1.6f, 1.6f};
    for (int i = 0; i < 2; ++i) {
        auto settings = Burst(colours[i], 60, 8.0f, 1.6f);
        settings.coneAngleDegrees = 35.0f;
        settings.gravity = {0.0f, -6.0f, 0.0f};
        engine::ParticleSystem* effect =
            Particles("Confetti", &camera->transform(), calm.Particles(settings));
        effect->transform().SetLocalPosition({sides[i], -2.5f, 8.0f});
        completionEffects.push_back(effect);
    }
}

void BuildEffectManager(Calm calm) {
    auto* effects = GameObject::Create("EffectManager")->AddComponent<EffectManager>();
    effects->fadingStackScale = calm.on ? 1.5f : 2.5f;
    effects->fadingStackTime = calm.on ? 0.8f : 0.5f;
    // Built once per run, like the pillar's mesh: a reload makes them again for nothing, and the
    // renderer keeps what it uploaded of them.
    static const std::shared_ptr<const engine::Mesh> fadingMesh =
        engine::BuildFlatRingMesh(L::kRingInnerRadius, L::kRingOuterRadius, L::kRingThickness, 48);
    effects->fadingStackPrefab = [calm] {
        auto material = std::make_shared<engine::Material>();
        material->transparent = true;
        material->emission = 1.0f;
        // Faint: an immortal drive leaves several of these widening at once, one over the
        // other, and brighter ones summed to a white veil over the picture.
        material->SetColor({1.0f, 1.0f, 1.0f, calm.on ? 0.15f : 0.3f});
        GameObject* ring = MeshObject("FadingStack", fadingMesh, nullptr, nullptr);
        // Its own from the start: the fade recolours it, and no copy is made in play.
        ring->GetComponent<engine::MeshRenderer>()->SetMaterial(std::move(material));
        ring->AddComponent<FadingStackController>();
        return ring;
    };
    static const auto splash = BuildSplashSprite(64);
    effects->splashesTexturePrefab = [] {
        GameObject* decal = GameObject::Create("Splash");
        auto* sprite = decal->AddComponent<engine::SpriteRenderer>();
        sprite->SetSprite(splash);
        sprite->SetSize({0.9f, 0.9f});
        decal->AddComponent<SplashesTextureController>()->spRender = sprite;
        return decal;
    };
    effects->splashesDustPrefab = [calm] {
        GameObject* dust = GameObject::Create("Dust");
        auto settings = Burst({1.0f, 1.0f, 1.0f, 0.7f}, 10, 3.0f, 0.45f);
        settings.coneAngleDegrees = 70.0f;
        dust->AddComponent<engine::ParticleSystem>()->settings = calm.Particles(settings);
        return dust;
    };
    effects->warmPoolSizes = kEffectPools;
}

void BuildPool(Calm calm) {
    auto* pool = GameObject::Create("PoolManager")->AddComponent<PoolManager>();
    for (StackType type :
         {StackType::STACK_6_PARTS, StackType::STACK_8_PARTS, StackType::STACK_10_PARTS,
          StackType::STACK_12_PARTS, StackType::STACK_16_PARTS}) {
        pool->stackPrefabs.push_back({type, RingPrefab(type, calm)});
    }
}

}  // namespace

void BuildIngameScene(const GameSetup& setup) {
    BuildServicesRegistry(setup.settings);
    BuildViewManager();
    GameObject* background = GameObject::Create("Background");
    auto* backgroundRenderer = background->AddComponent<engine::SpriteRenderer>();
    backgroundRenderer->drawAsBackground = true;

    const Calm calm{setup.motion == MotionMode::Reduced};
    CenterPillarController* pillar = BuildPillar();
    engine::Transform* bottomPillar = BuildBottomPillar();
    BuildPool(calm);
    BuildBall(calm);
    std::vector<engine::ParticleSystem*> completionEffects;
    BuildCamera(completionEffects, calm);
    BuildEffectManager(calm);

    auto* manager = GameObject::Create("IngameManager")->AddComponent<IngameManager>();
    manager->testingLevel = setup.testingLevel;
    manager->listLevelConfig = setup.levels;
    manager->centerPillarControl = pillar;
    manager->bottomPillarTrans = bottomPillar;
    manager->backgroundSpRenderer = backgroundRenderer;
    manager->deadlyStackPartMaterial = std::make_shared<engine::Material>();
    manager->deadlyStackPartMaterial->emission = 0.3f;
    // Deadly slices read by their stripes as well as their colour, whatever colours a player
    // tells apart. The light bands stay dim, so a slice turning past flickers nowhere.
    manager->deadlyStackPartMaterial->stripes = 0.22f;
    manager->completedLevelEffects = completionEffects;

    // Every attempt is recorded as a replay, unless the scene plays one.
    GameObject* replays = GameObject::Create("Replays");
    auto* recorder = replays->AddComponent<ReplayRecorder>();
    recorder->levelTableId = setup.levelTableId;
    recorder->sessionSeed = setup.seed;
    recorder->frameStep = setup.frameStep;
    recorder->reducedMotion = setup.motion == MotionMode::Reduced;
    replays->AddComponent<ReplayPlayback>();
}

}  // namespace brimtol
