/*
 * Checks what renderers report to whatever draws them: bounds, materials and the list of active
 * renderers. Bounds start from the mesh or sprite size and pass through the object's and its
 * parent's transforms. A material may be shared between renderers until one asks for its own. The
 * list follows objects being activated, deactivated and destroyed, and its order is part of what
 * is tested.
 */
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/platform/headless_app.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/sprite_renderer.h"

namespace engine {
namespace {

void ExpectNear(glm::vec3 actual, glm::vec3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// Two opposite corners are enough to define the bounds, so there are no indices and nothing to
// draw. The vertices are filled in directly, hence the explicit call to recalculate.
std::shared_ptr<Mesh> BoxMesh(glm::vec3 min, glm::vec3 max) {
    auto mesh = std::make_shared<Mesh>();
    mesh->vertices = {{min, {0, 1, 0}, {0, 0}}, {max, {0, 1, 0}, {1, 1}}};
    mesh->RecalculateBounds();
    return mesh;
}

TEST(RendererTest, WorldBoundsFollowTheParentsScaleRotationAndPosition) {
    // Sine and cosine of 45 degrees, about 0.7071. At that yaw the box's x half-size of 1 and z
    // half-size of 0.25 both add to each axis, giving 1.25 * 0.7071 = 0.884, larger than the box
    // itself.
    const float diagonal = std::sqrt(0.5f);
    const struct {
        float parentYaw;
        glm::vec3 center;
        glm::vec3 extents;
    } cases[] = {
        // The child's box (1, 2, 0.5 half-sizes after the parent's x2 along x) sits at
        // parent-local (2, 0, 0); a yaw of 90 degrees takes x to -z.
        {0, {2, 5, 0}, {1, 1, 0.25f}},
        {90, {0, 5, -2}, {0.25f, 1, 1}},
        {45, {2 * diagonal, 5, -2 * diagonal}, {1.25f * diagonal, 1, 1.25f * diagonal}},
    };
    for (const auto& c : cases) {
        // A new app for each case, so objects of the previous one do not linger.
        HeadlessApp app;
        GameObject* parent = GameObject::Create("ring");
        parent->transform().SetPosition({0, 5, 0});
        parent->transform().SetLocalScale({2, 1, 1});
        parent->transform().SetEulerAngles({0, c.parentYaw, 0});
        GameObject* child = GameObject::Create("part", &parent->transform());
        // Local to the parent, whose scale of 2 along x turns this 1 into 2 units before the yaw
        // applies.
        child->transform().SetLocalPosition({1, 0, 0});
        auto* renderer = child->AddComponent<MeshRenderer>();
        renderer->SetMesh(BoxMesh({-0.5f, -1, -0.25f}, {0.5f, 1, 0.25f}));

        const Bounds bounds = renderer->WorldBounds();
        ExpectNear(bounds.center, c.center);
        ExpectNear(bounds.extents, c.extents);
    }
}

TEST(RendererTest, BoundsOfRenderersWithoutGeometryAreEmptyOrTheSpriteQuad) {
    HeadlessApp app;
    GameObject* object = GameObject::Create("decal");
    object->transform().SetLocalScale({3, 3, 3});
    auto* mesh = object->AddComponent<MeshRenderer>();
    auto* sprite = object->AddComponent<SpriteRenderer>();
    sprite->SetSize({2, 0.5f});
    // A renderer without a mesh gives a box of zero size rather than failing.
    ExpectNear(mesh->LocalBounds().size(), {0, 0, 0});
    ExpectNear(sprite->LocalBounds().size(), {2, 0.5f, 0});
    // World size includes the object's scale of 3: 2 becomes 6 and 0.5 becomes 1.5, while the flat
    // z stays 0.
    ExpectNear(sprite->WorldBounds().size(), {6, 1.5f, 0});
    EXPECT_TRUE(sprite->enabled());
}

TEST(RendererTest, OwnMaterialIsCopiedOnceAndLeavesTheSharedOneAlone) {
    HeadlessApp app;
    auto shared = std::make_shared<Material>();
    shared->SetColor({1, 0, 0, 1});
    auto* first = GameObject::Create("a")->AddComponent<MeshRenderer>();
    auto* second = GameObject::Create("b")->AddComponent<MeshRenderer>();
    first->SetSharedMaterial(shared);
    second->SetSharedMaterial(shared);

    // The first call to material() replaces the shared material with a copy for this renderer;
    // later calls return that same copy, so a colour change reaches no other renderer.
    Material& own = first->material();
    EXPECT_EQ(own.color(), (Color{1, 0, 0, 1}));  // a copy of the shared one
    own.SetColor({0, 0, 1, 1});
    EXPECT_EQ(&first->material(), &own);
    // The copy takes the shared one's place, so sharedMaterial() now returns it too.
    EXPECT_EQ(first->sharedMaterial().get(), &own);
    EXPECT_EQ(shared->color(), (Color{1, 0, 0, 1}));
    EXPECT_EQ(second->sharedMaterial(), shared);

    // The reference own is not used after this line, since the renderer has let go of the copy it
    // refers to.
    first->SetSharedMaterial(shared);  // sharing again drops the copy
    EXPECT_EQ(first->sharedMaterial(), shared);
    // Asking again makes a fresh copy instead of handing out the shared material for editing.
    EXPECT_NE(&first->material(), shared.get());

    // With no material ever set, material() still returns one, using the default shader.
    auto* bare = GameObject::Create("c")->AddComponent<SpriteRenderer>();
    EXPECT_EQ(bare->material().shader(), "SelfIlluminDiffuse");

    // Given for its own: material() is that one, no copy; sharing again leaves it.
    auto given = std::make_shared<Material>();
    second->SetMaterial(given);
    EXPECT_EQ(&second->material(), given.get());
    second->SetSharedMaterial(shared);
    // The given material no longer counts as the renderer's own, so material() has to copy the
    // shared one again.
    EXPECT_NE(&second->material(), shared.get());
}

TEST(RendererTest, OnlyRenderersOfActiveObjectsAreListedForDrawing) {
    HeadlessApp app;
    GameObject* ring = GameObject::Create("ring");
    auto* part = GameObject::Create("part", &ring->transform())->AddComponent<MeshRenderer>();
    auto* decal = GameObject::Create("decal")->AddComponent<SpriteRenderer>();
    EXPECT_EQ(Renderer::ActiveRenderers(), (std::vector<Renderer*>{part, decal}));
    // Deactivating the parent takes the child's renderer off the list as well.
    ring->SetActive(false);
    EXPECT_EQ(Renderer::ActiveRenderers(), (std::vector<Renderer*>{decal}));
    part->SetEnabled(false);  // hidden, yet still listed: visibility is the backend's test
    ring->SetActive(true);
    // Reactivated renderers join at the end, so the order is that of activation, not creation:
    // part was first and is now second.
    EXPECT_EQ(Renderer::ActiveRenderers(), (std::vector<Renderer*>{decal, part}));
    // Takes effect at once; no frame is stepped before the list is read.
    GameObject::Destroy(&decal->gameObject());
    EXPECT_EQ(Renderer::ActiveRenderers(), (std::vector<Renderer*>{part}));
}

}  // namespace
}  // namespace engine
