#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "gameplay/fading_stack_controller.h"
#include "tests/gameplay/game_world.h"

// Reduced motion: every effect that moves on its own moves less than in full motion. One
// scripted attempt is played in each mode (bounces, a drive, immortal mode, a death) and the
// motion of each effect measured.

namespace brimtol {
namespace {

using test::Entry;
using test::GameWorld;
using test::Rings;

// How much a group of particle systems moves: the most particles alive at once, the fastest of
// them and the longest life.
struct ParticleMotion {
    float most = 0.0f;
    float fastest = 0.0f;
    float longest = 0.0f;

    void Watch(const engine::ParticleSystem& system) {
        most = std::max(most, static_cast<float>(system.particles().size()));
        for (const engine::ParticleSystem::Particle& particle : system.particles()) {
            fastest = std::max(fastest, glm::length(particle.velocity));
            longest = std::max(longest, particle.lifetime);
        }
    }
};

struct Motion {
    ParticleMotion dust;
    ParticleMotion fire;
    ParticleMotion burst;
    // How far a shattered slice gets from its place, and for how long it is seen.
    float debrisReach = 0.0f;
    float debrisSeconds = 0.0f;
    // How wide the fading ring grows, how fast, and how bright it starts.
    float fadingWidest = 0.0f;
    float fadingWidening = 0.0f;
    float fadingAlpha = 0.0f;
    // The largest change of the camera's speed from one frame to the next.
    float cameraJolt = 0.0f;
};

Motion PlayAndMeasure(MotionMode motion) {
    // Thirty safe rings on a still pillar, so both modes play the same attempt.
    GameWorld world({.levels = {Entry(1, 2, {Rings(30, StackType::STACK_8_PARTS)})},
                     .testingLevel = 1,
                     .motion = motion});
    world.Start();
    PlayerController& ball = world.ball();
    // Immortal from the fourth ring broken in one drive.
    ball.timeCountToEnableImmortalMode = 3.5f / 60.0f;
    Motion m;
    StackController* firstBroken = nullptr;
    double brokenAt = 0.0;
    std::vector<glm::vec3> slicesAtBreak;
    std::map<const FadingStackController*, float> widths;
    float previousCameraY = world.camera().transform().Position().y;
    float previousCameraSpeed = 0.0f;
    const auto frame = [&] {
        world.Step();
        for (engine::ParticleSystem* dust : world.effects().ListSplashesDustParticle()) {
            m.dust.Watch(*dust);
        }
        m.fire.Watch(*ball.fireEffect);
        m.burst.Watch(*ball.explodeEffect);
        for (FadingStackController* ring : world.effects().ListFadingStackControl()) {
            if (ring->gameObject().activeSelf()) {
                const float width = ring->transform().LocalScale().x;
                const float before = widths.contains(ring) ? widths[ring] : 1.0f;
                m.fadingWidening = std::max(m.fadingWidening, (width - before) / world.dt());
                m.fadingWidest = std::max(m.fadingWidest, width);
                widths[ring] = width;
                const auto* renderer = ring->gameObject().GetComponent<engine::Renderer>();
                m.fadingAlpha = std::max(m.fadingAlpha, renderer->sharedMaterial()->color().a);
            }
        }
        if (firstBroken == nullptr) {
            for (StackController* ring : StackController::All()) {
                if (ring->IsShattered()) {
                    firstBroken = ring;
                    brokenAt = world.app().runtime().GameTime();
                }
            }
        }
        if (firstBroken != nullptr && firstBroken->IsShattered()) {
            for (std::size_t i = 0; i < firstBroken->stackPartControls.size(); ++i) {
                const StackPartController& part = *firstBroken->stackPartControls[i];
                const glm::vec3 at = part.transform().Position();
                if (slicesAtBreak.size() <= i) {
                    slicesAtBreak.push_back(at);
                }
                // A slice shrunk to nothing is out of sight.
                if (part.transform().LocalScale().x > 0.01f) {
                    m.debrisReach = std::max(m.debrisReach, glm::distance(at, slicesAtBreak[i]));
                    m.debrisSeconds =
                        std::max(m.debrisSeconds,
                                 static_cast<float>(world.app().runtime().GameTime() - brokenAt));
                }
            }
        }
        const float cameraY = world.camera().transform().Position().y;
        const float cameraSpeed = (cameraY - previousCameraY) / world.dt();
        m.cameraJolt = std::max(m.cameraJolt, std::abs(cameraSpeed - previousCameraSpeed));
        previousCameraY = cameraY;
        previousCameraSpeed = cameraSpeed;
    };
    // Two bounces, a drive into immortal mode, bounces until it is over.
    for (int i = 0; i < 90; ++i) {
        frame();
    }
    world.Hold(true);
    while (!ball.IsImmortal()) {
        frame();
    }
    for (int i = 0; i < 30; ++i) {
        frame();
    }
    world.Hold(false);
    while (ball.IsImmortal()) {
        frame();
    }
    GameWorld::MakeAllDeadly(*GameWorld::RingsTopDown().front());
    world.Hold(true);
    for (int i = 0; i < 120; ++i) {
        frame();
    }
    EXPECT_EQ(ball.PlayerState(), PlayerState::Player_Died);
    return m;
}

TEST(ReducedMotionTest, EveryEffectMovesLessThanInFullMotion) {
    const Motion full = PlayAndMeasure(MotionMode::Full);
    const Motion reduced = PlayAndMeasure(MotionMode::Reduced);
    const struct {
        std::string what;
        float Motion::*figure;
    } figures[] = {
        {"fading ring: widest", &Motion::fadingWidest},
        {"fading ring: widening per second", &Motion::fadingWidening},
        {"fading ring: alpha", &Motion::fadingAlpha},
        {"shattered slice: reach", &Motion::debrisReach},
        {"shattered slice: seconds in sight", &Motion::debrisSeconds},
        {"camera: jolt", &Motion::cameraJolt},
    };
    for (const auto& f : figures) {
        EXPECT_GT(full.*f.figure, 0.0f) << f.what;
        EXPECT_LT(reduced.*f.figure, full.*f.figure) << f.what;
    }
    const struct {
        std::string what;
        ParticleMotion Motion::*particles;
    } systems[] = {
        {"dust", &Motion::dust}, {"flames", &Motion::fire}, {"death burst", &Motion::burst}};
    for (const auto& s : systems) {
        const ParticleMotion& f = full.*s.particles;
        const ParticleMotion& r = reduced.*s.particles;
        EXPECT_GT(f.most, 0.0f) << s.what;
        EXPECT_LT(r.most, f.most) << s.what << ": particles at once";
        EXPECT_LT(r.fastest, f.fastest) << s.what << ": fastest";
        EXPECT_LT(r.longest, f.longest) << s.what << ": longest life";
    }
}

}  // namespace
}  // namespace brimtol
