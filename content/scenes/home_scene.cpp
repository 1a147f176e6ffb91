/*
 * Builds the Home scene from the shared services and views, the backdrop, a camera, a pillar
 * topped with a two-coloured ring, and a ball. BuildPillar and BuildBall make their meshes through
 * MeshObject and place them from the HomeLayout constants, so the ball's depth follows the ring's
 * size. Nothing is moved over time here: BuildHomeScene hands the pillar's transform and the
 * ball's renderer to HomeManager.
 */
#include "content/scenes/home_scene.h"

#include <memory>

#include "content/scenes/level_backdrop.h"
#include "content/scenes/services_setup.h"
#include "content/scenes/view_manager_setup.h"
#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh_builders.h"
#include "engine/render/mesh_renderer.h"
#include "screens/home_manager.h"

namespace brimtol {

namespace {

using engine::GameObject;
using L = HomeLayout;

engine::MeshRenderer* MeshObject(const char* name, std::shared_ptr<const engine::Mesh> mesh,
                                 engine::Color colour, engine::Transform* parent) {
    GameObject* object = GameObject::Create(name, parent);
    auto* renderer = object->AddComponent<engine::MeshRenderer>();
    renderer->SetMesh(std::move(mesh));
    // A new material for each call, so a later change to one object's look leaves the others
    // alone, even where they share a mesh.
    auto material = std::make_shared<engine::Material>();
    material->SetColor(colour);
    renderer->SetSharedMaterial(std::move(material));
    return renderer;
}

// The pillar's origin is its top face, where the ball bounces; the ring on top shows it turn.
engine::Transform* BuildPillar() {
    GameObject* pillar = GameObject::Create("HomePillar");
    pillar->transform().SetPosition({0.0f, L::kPillarTopY, L::kPillarZ});
    // The cylinder is centred on its own origin, so lowering it by half its height, 4 units,
    // brings its top face to the pillar's origin.
    MeshObject("PillarMesh", engine::BuildCylinderMesh(L::kPillarRadius, L::kPillarHeight, 24),
               {0.93f, 0.93f, 0.95f, 1.0f}, &pillar->transform())
        ->transform()
        .SetLocalPosition({0.0f, -0.5f * L::kPillarHeight, 0.0f});
    auto slice = engine::BuildRingSliceMesh(L::kRingSlices, L::kRingInnerRadius,
                                            L::kRingOuterRadius, L::kRingThickness, 1.5f);
    const engine::Color colours[] = {{1.0f, 0.27f, 0.42f, 1.0f}, {0.12f, 0.69f, 0.64f, 1.0f}};
    for (int i = 0; i < L::kRingSlices; ++i) {
        engine::Transform& part =
            MeshObject("Slice", slice, colours[i % 2], &pillar->transform())->transform();
        part.SetLocalPosition({0.0f, -0.5f * L::kRingThickness, 0.0f});
        // Eight slices stand 45 degrees apart, so slice 3 is at 135. An even count keeps the
        // colours alternating where the last slice meets the first.
        part.SetLocalEulerAngles({0.0f, 360.0f * static_cast<float>(i) / L::kRingSlices, 0.0f});
    }
    return &pillar->transform();
}

engine::MeshRenderer* BuildBall() {
    // The middle of the ring's band on the camera's side: 4 - 0.5 * (0.9 + 2.6) = 2.25.
    const float ballZ = L::kPillarZ - 0.5f * (L::kRingInnerRadius + L::kRingOuterRadius);
    // No parent, so the pillar's turning does not carry the ball round.
    engine::MeshRenderer* ball = MeshObject("Ball", engine::BuildSphereMesh(L::kBallRadius, 12, 18),
                                            {1.0f, 0.85f, 0.2f, 1.0f}, nullptr);
    ball->transform().SetPosition({0.0f, L::kBallStartY, ballZ});
    ball->sharedMaterial()->emission = 0.7f;
    return ball;
}

}  // namespace

void BuildHomeScene(const GameSetup& setup) {
    BuildServicesRegistry(setup.settings);
    BuildViewManager();
    BuildLevelBackdrop(setup);
    GameObject* camera = GameObject::Create("Main Camera");
    camera->transform().SetPosition({0.0f, L::kCameraY, L::kCameraZ});
    camera->AddComponent<engine::Camera>();

    auto* manager = GameObject::Create("HomeManager")->AddComponent<HomeManager>();
    manager->bottomPillarTrans = BuildPillar();
    manager->mainCharacterMeshRender = BuildBall();
}

}  // namespace brimtol
