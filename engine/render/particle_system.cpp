/*
 * Simulates particles on the CPU as one flat vector per system, which other code reads to draw.
 * Play, Stop and IsAlive walk the object's subtree, while Update works on its own system alone: it
 * ages and moves the live particles, then emits new ones if playing. Continuous emission and
 * bursts both go through Emit, which enforces the particle cap. Enabled systems register
 * themselves in a list held by the current GameContext.
 */
#include "engine/render/particle_system.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/core/effect_random.h"
#include "engine/core/game_context.h"
#include "engine/core/game_object.h"
#include "engine/core/portable_math.h"
#include "engine/core/time.h"

namespace engine {

namespace {

std::vector<ParticleSystem*>& EnabledList() {
    return engine::GameContext::Current().Components<ParticleSystem>();
}

constexpr float kEmissionSlack = 1e-4f;

// Calls `action` on every ParticleSystem of the subtree under `root`, root first.
template <class Action>
void ForEachSystem(const Transform& root, Action&& action) {
    for (const auto& component : root.gameObject().Components()) {
        if (auto* system = dynamic_cast<ParticleSystem*>(component.get());
            system != nullptr && !system->IsDestroyed()) {
            action(*system);
        }
    }
    for (int i = 0; i < root.ChildCount(); ++i) {
        ForEachSystem(*root.GetChild(i), action);
    }
}

}  // namespace

void ParticleSystem::Play() {
    ForEachSystem(transform(), [](ParticleSystem& system) { system.Restart(); });
}

void ParticleSystem::Stop() {
    ForEachSystem(transform(), [](ParticleSystem& system) { system.playing_ = false; });
}

bool ParticleSystem::IsAlive() const {
    bool alive = false;
    ForEachSystem(transform(), [&alive](ParticleSystem& system) {
        alive = alive || system.playing_ || !system.particles_.empty();
    });
    return alive;
}

Color ParticleSystem::ColorOf(const Particle& particle) const {
    // A zero lifetime counts as fully aged, which avoids dividing by zero and gives endColor.
    const float t = particle.lifetime > 0.0f ? particle.age / particle.lifetime : 1.0f;
    return LerpUnclamped(settings.startColor, settings.endColor, std::clamp(t, 0.0f, 1.0f));
}

void ParticleSystem::Awake() {
    Reserve();
}

void ParticleSystem::Update() {
    const float dt = Time::DeltaTime();
    // Ageing comes first, so expired particles free their room before emission and new ones are
    // not aged or moved in the frame they are born.
    Age(dt);
    if (playing_) {
        EmitOver(dt);
    }
}

void ParticleSystem::OnEnable() {
    EnabledList().push_back(this);
}

void ParticleSystem::OnDisable() {
    // Enabling the object again does not resume emission; that takes another Play.
    playing_ = false;
    particles_.clear();
    auto& systems = EnabledList();
    const auto found = std::find(systems.begin(), systems.end(), this);
    if (found != systems.end()) {
        systems.erase(found);
    }
}

const std::vector<ParticleSystem*>& ParticleSystem::ActiveSystems() {
    return EnabledList();
}

void ParticleSystem::Reserve() {
    // A negative maxParticles would turn into a huge size in the cast, hence the clamp to 0.
    particles_.reserve(static_cast<std::size_t>(std::max(0, settings.maxParticles)));
}

void ParticleSystem::Restart() {
    // Settings changed since the system was made may ask for more room.
    Reserve();
    playing_ = true;
    elapsed_ = 0.0f;
    emitCarry_ = 0.0f;
    // Particles still alive from an earlier Play are kept, so they reduce the room left for this
    // burst.
    Emit(settings.burstCount);
}

void ParticleSystem::Age(float dt) {
    // Compact in place: the buffer never reallocates.
    std::size_t kept = 0;
    for (Particle& particle : particles_) {
        particle.age += dt;
        if (particle.age >= particle.lifetime) {
            continue;
        }
        // Velocity changes before position, so this frame's gravity already affects this frame's
        // move.
        particle.velocity += settings.gravity * dt;
        particle.position += particle.velocity * dt;
        // kept never passes the element being read, so no unread particle is overwritten and the
        // survivors keep their order.
        particles_[kept++] = particle;
    }
    particles_.resize(kept);
}

void ParticleSystem::EmitOver(float dt) {
    const float remaining = settings.duration - elapsed_;
    // Without loop, the last frame counts only up to the end: at 0.95 s of a 1 s duration, a 0.1 s
    // frame emits for 0.05 s.
    const float emitting = settings.loop ? dt : std::min(dt, std::max(0.0f, remaining));
    // Fractions add up across frames: at 20 per second and 0.016 s frames the carry grows by 0.32,
    // so the fourth frame reaches 1.28, emits one and keeps 0.28.
    emitCarry_ += settings.emissionRate * emitting;
    // A hair of slack, so rounding in rate x dt never loses a whole particle.
    const int count = static_cast<int>(emitCarry_ + kEmissionSlack);
    // The slack can leave this slightly below zero, which the next frames make up, so the average
    // rate holds.
    emitCarry_ -= static_cast<float>(count);
    Emit(count);

    elapsed_ += dt;
    if (elapsed_ < settings.duration) {
        return;
    }
    if (!settings.loop) {
        playing_ = false;
        return;
    }
    // Keeps the overshoot so that loops stay in time: 1.03 s of a 1 s duration becomes 0.03 s. A
    // frame spanning several durations still gives one burst. The test avoids fmod by zero, which
    // is NaN.
    elapsed_ = settings.duration > 0.0f ? std::fmod(elapsed_, settings.duration) : 0.0f;
    Emit(settings.burstCount);
}

void ParticleSystem::Emit(int count) {
    // Whatever exceeds the room is dropped, not owed to later frames. A negative count emits
    // nothing.
    const int room = std::max(0, settings.maxParticles - static_cast<int>(particles_.size()));
    for (int i = std::min(count, room); i > 0; --i) {
        EmitOne();
    }
}

void ParticleSystem::EmitOne() {
    // Uniform over the cone's cap: cos(theta) uniform between cos(half-angle) and 1.
    const float cosHalf =
        portable::Cos(glm::radians(std::clamp(settings.coneAngleDegrees, 0.0f, 180.0f)));
    // A half-angle of 0 gives straight up +y, and 180 covers the whole sphere.
    const float cosTheta = EffectRandom::Range(cosHalf, 1.0f);
    // Rounding could push the difference just below zero, and sqrt would then return NaN.
    const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
    const float phi = EffectRandom::Range(0.0f, glm::two_pi<float>());
    glm::vec3 direction(sinTheta * portable::Cos(phi), cosTheta, sinTheta * portable::Sin(phi));
    glm::vec3 origin(0.0f);
    if (settings.worldSpace) {
        // World-space particles take the object's rotation and position once, at birth; local ones
        // start at the origin along the unrotated cone.
        direction = transform().Rotation() * direction;
        origin = transform().Position();
    }
    const float speed = EffectRandom::Range(settings.startSpeedMin, settings.startSpeedMax);
    const float size = EffectRandom::Range(settings.startSizeMin, settings.startSizeMax);
    particles_.push_back({origin, direction * speed, 0.0f, settings.startLifetime, size});
}

}  // namespace engine
