/*
 * Steps a physics world through a headless app and compares velocities, spins and positions with
 * values worked out by hand. Forces, torques and impulses given between steps take effect in the
 * next step, while a set velocity can be read back at once. The tests also check which bodies the
 * world simulates as objects are switched off, destroyed or made kinematic, and that steady
 * stepping takes nothing from the heap. Cases in a loop share one world, so each destroys its body
 * before the next.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/diagnostics/heap_allocation_count.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/headless_app.h"
#include "engine/render/mesh_builders.h"
#include "engine/render/mesh_renderer.h"

namespace engine {
namespace {

// The physics step; the apps below step whole frames of exactly one physics step.
constexpr float kStep = 0.02f;

void ExpectNear(glm::vec3 actual, glm::vec3 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class RigidbodyTest : public ::testing::Test {
  protected:
    // Gravity is off unless asked for, so that a body moves only by what the test applies to it.
    Rigidbody* MakeBody(glm::vec3 position = glm::vec3(0.0f), bool gravity = false) {
        GameObject* object = GameObject::Create("body");
        object->transform().SetPosition(position);
        Rigidbody* body = object->AddComponent<Rigidbody>();
        body->SetUseGravity(gravity);
        return body;
    }

    HeadlessApp app{0.02};
    // Refers into the app's context, so app must be declared before it.
    PhysicsWorld& world = app.context().physics();
};

TEST_F(RigidbodyTest, ImpulsesWaitForTheStepWhileASetVelocityActsAtOnceAndBothCombine) {
    Rigidbody* body = MakeBody();
    body->SetMass(2.0f);
    body->SetInertiaFromBoxSize({1, 1, 1});  // inertia m/6 = 1/3 about every axis
    // r x J is {0, 0, 1} x {4, 0, 0} = {0, 4, 0}, and J / m is 4 / 2 = 2 along x.
    body->AddForceAtPosition({4, 0, 0}, {0, 0, 1}, ForceMode::Impulse);
    body->AddTorque({-3, 0, 0});  // a force for one step: 3 * 0.02 of angular momentum
    body->SetVelocity({0, -15, 0});
    ExpectNear(body->velocity(), {0, -15, 0});
    ExpectNear(body->angularVelocity(), {0, 0, 0});

    app.Step();
    // J / m on top of the set velocity; (r x J + torque dt) / I for the spin.
    ExpectNear(body->velocity(), {2, -15, 0});
    // Dividing by an inertia of 1/3 is the factor 3, so the spin is -0.18 about x and 12 about y.
    ExpectNear(body->angularVelocity(), glm::vec3(-0.06f, 4.0f, 0.0f) * 3.0f);
    ExpectNear(body->transform().Position(), glm::vec3(2, -15, 0) * kStep);

    app.Step();  // nothing left to apply
    ExpectNear(body->velocity(), {2, -15, 0});
    ExpectNear(body->angularVelocity(), glm::vec3(-0.06f, 4.0f, 0.0f) * 3.0f);
}

TEST_F(RigidbodyTest, AnImpulseSpinsTheBodyOnlyWhenAppliedOffItsCentre) {
    const struct {
        glm::vec3 point;
        glm::vec3 spin;
    } cases[] = {
        {{5, 5, 5}, {0, 0, 0}},  // the centre
        {{5, 6, 5}, {6, 0, 0}},  // r = +y, J = +z: about +x, I = 1/6
        {{5, 5, 4}, {0, 0, 0}},  // along the line of the impulse
        {{6, 5, 5}, {0, -6, 0}},
    };
    for (const auto& c : cases) {
        // Mass and inertia are left at their defaults, and the expected spins are those of a unit
        // cube of mass 1: a moment of 1 over 1/6 gives 6.
        Rigidbody* body = MakeBody({5, 5, 5});
        body->AddForceAtPosition({0, 0, 1}, c.point, ForceMode::Impulse);
        app.Step();
        ExpectNear(body->angularVelocity(), c.spin);
        ExpectNear(body->velocity(), {0, 0, 1});
        app.Step(24);  // 0.5 s in all
        const glm::quat turned = body->transform().Rotation();
        // A rotation's w is cos(angle / 2). The absolute value is taken because q and -q are the
        // same turn, and the clamp keeps rounding from leaving the domain of acos. The largest
        // turn is 6 * 0.5 = 3 radians, still below pi, so the angle does not wrap.
        const float angle = 2.0f * std::acos(std::clamp(std::abs(turned.w), 0.0f, 1.0f));
        EXPECT_NEAR(angle, glm::length(c.spin) * 0.5f, 1e-3f);
        GameObject::Destroy(&body->gameObject());
    }
}

TEST_F(RigidbodyTest, SpinResponseUsesTheInertiaTurnedIntoWorldAxes) {
    // A 1 x 4 x 1 box: 17/12 about its short axes, 2/12 about its long one.
    const struct {
        glm::vec3 eulerDegrees;
        glm::vec3 torqueImpulse;
        glm::vec3 spin;
    } cases[] = {
        {{0, 0, 0}, {0, 1, 0}, {0, 6, 0}},
        {{0, 0, 0}, {1, 0, 0}, {12.0f / 17.0f, 0, 0}},
        {{0, 0, 90}, {1, 0, 0}, {6, 0, 0}},  // the long axis now lies along world x
        {{0, 0, 90}, {0, 1, 0}, {0, 12.0f / 17.0f, 0}},
    };
    for (const auto& c : cases) {
        Rigidbody* body = MakeBody();
        body->transform().SetEulerAngles(c.eulerDegrees);
        body->SetInertiaFromBoxSize({1, 4, 1});
        // With a unit impulse the spin is one over the inertia about that axis: 12 / 2 = 6 about
        // the long axis, 12 / 17 about a short one.
        body->AddTorque(c.torqueImpulse, ForceMode::Impulse);
        app.Step();
        ExpectNear(body->angularVelocity(), c.spin);
        GameObject::Destroy(&body->gameObject());
    }
}

TEST_F(RigidbodyTest, InertiaComesFromTheMeshBoundsWhenNeverSet) {
    GameObject* object = GameObject::Create("pillar piece");
    object->transform().SetLocalScale({2, 1, 2});
    // The mesh measures 1 x 4 x 1, and the object's scale of {2, 1, 2} makes the expected box 2 x
    // 4 x 2.
    object->AddComponent<MeshRenderer>()->SetMesh(BuildCylinderMesh(0.5f, 4.0f, 16));
    Rigidbody* body = object->AddComponent<Rigidbody>();
    body->SetUseGravity(false);
    body->AddTorque({1, 0, 0}, ForceMode::Impulse);
    app.Step();
    ExpectNear(body->inertiaBoxSize(), {2, 4, 2});
    ExpectNear(body->angularVelocity(), {12.0f / 20.0f, 0, 0});  // I = (16 + 4) / 12
}

TEST_F(RigidbodyTest, GravityAcceleratesOnlyBodiesThatUseIt) {
    const struct {
        bool useGravity;
        glm::vec3 gravity;
        // Ten steps last 0.2 s, so -9.81 gives -9.81 * 0.2 = -1.962.
        glm::vec3 velocityAfterTenSteps;
    } cases[] = {
        {true, {0, -9.81f, 0}, {0, -1.962f, 0}},
        {false, {0, -9.81f, 0}, {0, 0, 0}},
        {true, {1, 0, -2}, {0.2f, 0, -0.4f}},
    };
    for (const auto& c : cases) {
        world.SetGravity(c.gravity);
        Rigidbody* body = MakeBody({0, 0, 0}, c.useGravity);
        app.Step(10);
        ExpectNear(body->velocity(), c.velocityAfterTenSteps);
        // Semi-implicit Euler: step n moves by n * g * dt^2, 55 of those in ten steps.
        ExpectNear(body->transform().Position(), c.velocityAfterTenSteps * kStep * 5.5f);
        GameObject::Destroy(&body->gameObject());
    }
}

TEST_F(RigidbodyTest, AKinematicBodyIsWhereverItsTransformIsAndTurnsWithItsParent) {
    GameObject* pillar = GameObject::Create("pillar");
    GameObject* part = GameObject::Create("part", &pillar->transform());
    part->transform().SetLocalPosition({0, 0, 2});
    Rigidbody* body = part->AddComponent<Rigidbody>();
    body->SetKinematic(true);
    EXPECT_EQ(world.DynamicBodyCount(), 0u);
    // Had it been kept, this impulse would lift the part far more than one step of gravity lowers
    // it, so the height check at the end would fail.
    body->AddForce({0, 100, 0}, ForceMode::Impulse);  // ignored: nothing simulates it

    for (int frame = 1; frame <= 9; ++frame) {
        pillar->transform().SetEulerAngles({0, 10.0f * static_cast<float>(frame), 0});
        app.Step();
    }
    // Nine frames of 10 degrees turn the pillar by 90 in all, which swings the part's offset
    // around with it.
    const glm::vec3 expected = Transform::EulerToQuat({0, 90, 0}) * glm::vec3(0, 0, 2);
    ExpectNear(part->transform().Position(), expected);
    ExpectNear(part->transform().EulerAngles(), {0, 90, 0});

    body->SetKinematic(false);
    // The body counts as dynamic again at once, before any step.
    EXPECT_EQ(world.DynamicBodyCount(), 1u);
    body->SetUseGravity(true);
    app.Step();
    EXPECT_LT(part->transform().Position().y, 0.0f);  // the ignored impulse did not come back
}

TEST_F(RigidbodyTest, OnlyEnabledDynamicBodiesAreStepped) {
    Rigidbody* a = MakeBody({0, 0, 0}, true);
    Rigidbody* b = MakeBody({1, 0, 0}, true);
    Rigidbody* c = MakeBody({2, 0, 0}, true);
    EXPECT_EQ(world.DynamicBodyCount(), 3u);

    a->gameObject().SetActive(false);
    EXPECT_EQ(world.DynamicBodyCount(), 2u);
    app.Step();
    EXPECT_EQ(a->transform().Position().y, 0.0f);
    EXPECT_LT(b->transform().Position().y, 0.0f);
    EXPECT_LT(c->transform().Position().y, 0.0f);

    GameObject::Destroy(&b->gameObject());
    c->SetKinematic(true);
    // All three are out without a step in between: a is still inactive, b is destroyed and c is
    // kinematic.
    EXPECT_EQ(world.DynamicBodyCount(), 0u);
    a->gameObject().SetActive(true);
    EXPECT_EQ(world.DynamicBodyCount(), 1u);
    // c has already fallen for one step, so its height is compared with this value and not with
    // zero.
    const float cHeight = c->transform().Position().y;
    app.Step();
    EXPECT_LT(a->transform().Position().y, 0.0f);
    EXPECT_EQ(c->transform().Position().y, cHeight);
}

TEST_F(RigidbodyTest, SteadyStepsMakeNoHeapAllocation) {
    for (int i = 0; i < 200; ++i) {
        Rigidbody* body = MakeBody({0, static_cast<float>(i), 0}, true);
        // Even-numbered bodies are kinematic, so the measured steps run with both kinds present.
        body->SetKinematic(i % 2 == 0);
    }
    // These steps come before the count is taken, so storage that grows in the first frames does
    // not fail the test.
    app.Step(3);
    const std::size_t before = HeapAllocationCount();
    app.Step(50);
    EXPECT_EQ(HeapAllocationCount(), before);
}

}  // namespace
}  // namespace engine
