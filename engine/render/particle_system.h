#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/core/color.h"
#include "engine/core/component.h"

namespace engine {

// Emits and moves short-lived particles from its object. Play and Stop act on this
// system and every ParticleSystem below it. Nothing is emitted until Play; an
// object made inactive stops its system and loses its live particles.
class ParticleSystem : public Component {
  public:
    struct Settings {
        // Seconds of emission per Play; with loop, emission restarts (burst included).
        float duration = 1;
        bool loop = false;
        // Life of each particle, in seconds.
        float startLifetime = 1;
        float startSpeedMin = 1, startSpeedMax = 3;
        float startSizeMin = 0.1f, startSizeMax = 0.3f;
        // A particle's colour runs from startColor at birth to endColor at death.
        Color startColor = Color::White();
        Color endColor = Color::White().WithAlpha(0);
        // Particles per second while emitting.
        float emissionRate = 20;
        // Particles emitted at once when emission (re)starts.
        int burstCount = 0;
        // Live particles never exceed this; emission waits for room.
        int maxParticles = 64;
        glm::vec3 gravity{0, -5, 0};
        // Half-angle of the emission cone around the object's local +y.
        float coneAngleDegrees = 30;
        // True: particles live in world space and stay behind when the object moves.
        // False: they are in the object's local space and move with it.
        bool worldSpace = true;
    };
    Settings settings;

    struct Particle {
        glm::vec3 position;
        glm::vec3 velocity;
        float age;
        float lifetime;
        float size;
    };

    // This system and every ParticleSystem in its children: restart emission.
    void Play();
    // This and children stop emitting; live particles finish their lives.
    void Stop();
    // Emitting. A system without loop stops by itself after `duration`.
    bool isPlaying() const { return playing_; }
    // Emitting or holding live particles, this system or any below it.
    bool IsAlive() const;
    float startLifetime() const { return settings.startLifetime; }
    // The live particles, in a buffer reserved for maxParticles.
    const std::vector<Particle>& particles() const { return particles_; }
    // The colour of `particle` at its present age.
    Color ColorOf(const Particle& particle) const;

    // Room for maxParticles as the system is made, so neither its first Play nor any later one
    // in play allocates.
    void Awake() override;
    // Simulates one frame of Time::DeltaTime(); spread comes from engine::EffectRandom.
    void Update() override;
    void OnEnable() override;
    void OnDisable() override;
    // Systems whose objects are active in the hierarchy; what the backend draws.
    static const std::vector<ParticleSystem*>& ActiveSystems();

  private:
    void Reserve();
    void Restart();
    void Age(float dt);
    void EmitOver(float dt);
    void Emit(int count);
    void EmitOne();

    std::vector<Particle> particles_;
    bool playing_ = false;
    float elapsed_ = 0.0f;
    float emitCarry_ = 0.0f;
};

}  // namespace engine
