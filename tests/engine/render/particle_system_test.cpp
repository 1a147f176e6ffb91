/*
 * Runs particle systems on a headless app at 0.02 seconds per frame and checks what they emit, how
 * long they live and what they allocate. Tests change a system's settings, call Play, and step the
 * app to let time pass; a burst is there as soon as Play returns, while the rate needs frames.
 * Expected counts follow from frames times 0.02 seconds. Play, Stop and IsAlive are also checked
 * through the object hierarchy.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/diagnostics/heap_allocation_count.h"
#include "engine/platform/headless_app.h"
#include "engine/render/particle_system.h"

namespace engine {
namespace {

class ParticleSystemTest : public ::testing::Test {
  protected:
    // A fixed seed makes the random directions, speeds and sizes the same on every run.
    void SetUp() override { Random::InitState(11); }

    // The defaults give a steady looping stream: 60 per second is 1.2 particles a frame, and a
    // life of 0.5 seconds is 25 frames. Tests override what they need before Play.
    ParticleSystem* MakeSystem(const char* name, Transform* parent = nullptr) {
        ParticleSystem* system = GameObject::Create(name, parent)->AddComponent<ParticleSystem>();
        system->settings.startLifetime = 0.5f;
        system->settings.emissionRate = 60;
        system->settings.loop = true;
        return system;
    }

    // As a fixture member it exists before SetUp and outlives the test body, so the objects a test
    // creates have an app throughout.
    HeadlessApp app{0.02};
};

TEST_F(ParticleSystemTest, NothingIsEmittedBeforePlay) {
    ParticleSystem* system = MakeSystem("dust");
    app.Step(10);
    EXPECT_FALSE(system->isPlaying());
    EXPECT_FALSE(system->IsAlive());
    EXPECT_TRUE(system->particles().empty());
}

TEST_F(ParticleSystemTest, PlayAndStopReachTheChildrenAndStoppedParticlesDieOut) {
    ParticleSystem* fire = MakeSystem("fire");
    ParticleSystem* sparks = MakeSystem("sparks", &fire->transform());
    // A grandchild of fire, so Play and Stop have to pass through more than one level.
    ParticleSystem* smoke = MakeSystem("smoke", &sparks->transform());
    fire->Play();
    app.Step(10);
    for (ParticleSystem* system : {fire, sparks, smoke}) {
        EXPECT_TRUE(system->isPlaying());
        EXPECT_FALSE(system->particles().empty());
    }

    fire->Stop();
    for (ParticleSystem* system : {fire, sparks, smoke}) {
        EXPECT_FALSE(system->isPlaying());
    }
    // Stop ends emission only; the particles already in flight keep the system alive.
    EXPECT_TRUE(fire->IsAlive());
    const std::size_t live = smoke->particles().size();
    app.Step(1);
    EXPECT_LE(smoke->particles().size(), live);  // no new ones
    // Together with the step before, 25 frames or 0.5 seconds have passed since Stop, so even the
    // youngest particle has reached its lifetime.
    app.Step(24);                                // past the half-second lifetime
    for (ParticleSystem* system : {fire, sparks, smoke}) {
        EXPECT_TRUE(system->particles().empty());
        EXPECT_FALSE(system->IsAlive());
    }
}

TEST_F(ParticleSystemTest, AChildStillBurningKeepsItsParentAlive) {
    ParticleSystem* parent = MakeSystem("effect");
    ParticleSystem* child = MakeSystem("flames", &parent->transform());
    // Play goes down to children but not up, so the parent is alive only through its child.
    child->Play();
    EXPECT_FALSE(parent->isPlaying());
    EXPECT_TRUE(parent->IsAlive());
    // No frame has run since Play, so no particle was emitted and the parent stops being alive at
    // once.
    child->Stop();
    EXPECT_FALSE(parent->IsAlive());
}

TEST_F(ParticleSystemTest, AOneShotEmitsItsBurstAndRateForItsDurationOnly) {
    ParticleSystem* system = MakeSystem("splash dust");
    system->settings.loop = false;
    system->settings.duration = 0.2f;
    system->settings.burstCount = 7;
    system->settings.emissionRate = 50;  // 10 over the duration
    // Longer than the 0.4 seconds stepped before counting, so no particle dies and the count is
    // everything emitted.
    system->settings.startLifetime = 2.0f;
    system->Play();
    EXPECT_EQ(system->particles().size(), 7u);
    // 20 frames are 0.4 seconds, twice the duration. Emission running on past 0.2 seconds would
    // show as more than 7 + 10 = 17.
    app.Step(20);
    EXPECT_FALSE(system->isPlaying());
    EXPECT_TRUE(system->IsAlive());
    EXPECT_EQ(system->particles().size(), 17u);
    // 120 frames in all are 2.4 seconds, past the last possible death at 0.2 + 2.0 = 2.2.
    app.Step(100);
    EXPECT_FALSE(system->IsAlive());
}

TEST_F(ParticleSystemTest, ParticlesLeaveWithinTheConeAroundTheObjectsUpAxis) {
    ParticleSystem* system = MakeSystem("burst");
    system->settings.burstCount = 60;
    system->settings.maxParticles = 60;
    system->settings.coneAngleDegrees = 20;
    system->settings.startSpeedMin = 2;
    system->settings.startSpeedMax = 4;
    system->transform().SetPosition({1, 2, 3});
    system->transform().SetEulerAngles({0, 0, 90});  // local +y now points along world -x
    // No frame follows, so the burst is still at the emitter's position with its starting
    // velocities.
    system->Play();
    ASSERT_EQ(system->particles().size(), 60u);
    for (const auto& particle : system->particles()) {
        EXPECT_EQ(particle.position, glm::vec3(1, 2, 3));
        const float speed = glm::length(particle.velocity);
        EXPECT_GE(speed, 2.0f - 1e-4f);
        EXPECT_LE(speed, 4.0f + 1e-4f);
        // The cone's axis is world -x here, so the cosine of the angle to it is -velocity.x over
        // the speed.
        const float offAxis = glm::degrees(std::acos(-particle.velocity.x / speed));
        EXPECT_LE(offAxis, 20.0f + 1e-2f);
        EXPECT_GE(particle.size, system->settings.startSizeMin);
        EXPECT_LE(particle.size, system->settings.startSizeMax);
    }
}

TEST_F(ParticleSystemTest, LiveParticlesStayInTheirReservedBufferWithoutAllocating) {
    ParticleSystem* system = MakeSystem("fire");
    system->settings.maxParticles = 16;
    // At 0.02 seconds a frame this asks for 20 particles per frame, more than the 16 allowed, so
    // the buffer stays full.
    system->settings.emissionRate = 1000;
    // The room was made with the system: its first Play takes none from the heap.
    const std::size_t beforePlay = HeapAllocationCount();
    system->Play();
    EXPECT_EQ(HeapAllocationCount(), beforePlay);
    app.Step(5);
    ASSERT_EQ(system->particles().size(), 16u);
    const auto* buffer = system->particles().data();
    const std::size_t before = HeapAllocationCount();
    // 100 frames are 2 seconds, four lifetimes, so particles die and are replaced many times
    // within the same buffer.
    app.Step(100);
    EXPECT_EQ(HeapAllocationCount(), before);
    EXPECT_EQ(system->particles().data(), buffer);
    EXPECT_EQ(system->particles().size(), 16u);
}

TEST_F(ParticleSystemTest, ColourRunsFromStartToEndOverALife) {
    ParticleSystem* system = MakeSystem("fade");
    system->settings.startColor = {1, 0, 0, 1};
    system->settings.endColor = {0, 0, 1, 0};
    // The third value is the age and the fourth the lifetime: 0 of 2 gives the start colour, 1 of
    // 2 the halfway mix. Halves are exact in float, so plain equality works.
    const ParticleSystem::Particle young{{}, {}, 0.0f, 2.0f, 1.0f};
    const ParticleSystem::Particle middle{{}, {}, 1.0f, 2.0f, 1.0f};
    EXPECT_EQ(system->ColorOf(young), (Color{1, 0, 0, 1}));
    EXPECT_EQ(system->ColorOf(middle), (Color{0.5f, 0, 0.5f, 0.5f}));
}

TEST_F(ParticleSystemTest, DeactivatingTheObjectStopsAndClearsIt) {
    ParticleSystem* system = MakeSystem("fire");
    system->Play();
    app.Step(5);
    ASSERT_FALSE(system->particles().empty());
    system->gameObject().SetActive(false);
    EXPECT_FALSE(system->IsAlive());
    EXPECT_TRUE(ParticleSystem::ActiveSystems().empty());
    // Activating lists the system again but does not resume it; without a new Play the frames
    // below emit nothing.
    system->gameObject().SetActive(true);
    app.Step(5);
    EXPECT_TRUE(system->particles().empty());
    EXPECT_EQ(ParticleSystem::ActiveSystems(), (std::vector<ParticleSystem*>{system}));
}

}  // namespace
}  // namespace engine
