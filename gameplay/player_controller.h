#pragma once

#include <memory>

#include "engine/core/color.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "gameplay/ingame_state.h"
#include "gameplay/player_state.h"

namespace brimtol {

class SoundClip;
class SoundManager;
class StackController;

// The ball. It moves only along y under constant gravity, bounces on the ring below
// it, drives down through rings while the screen is held, fills the immortal meter,
// turns immortal, dies on deadly slices and completes the level on the bottom pillar.
class PlayerController : public engine::Component {
  public:
    float jumpUpVelocity = 15.0f;
    float fallDownVelocity = -40.0f;
    float minScale = 0.85f;
    float maxScale = 1.25f;
    float scalingFactor = 2.0f;
    float timeCountToEnableImmortalMode = 0.3f;
    float immortalModeTime = 3.0f;
    engine::MeshRenderer* meshRender = nullptr;
    std::shared_ptr<engine::Material> playerMaterial;
    engine::GameObject* trailEffect = nullptr;
    engine::ParticleSystem* explodeEffect = nullptr;
    engine::ParticleSystem* fireEffect = nullptr;

    static PlayerController* Instance();
    // Raised on every change of the ball's state; starts with one empty handler.
    static engine::Event<brimtol::PlayerState>& PlayerStateChanged();

    brimtol::PlayerState PlayerState() const { return playerState; }
    float TargetY() const { return targetY; }
    float ImmortalModeTime() const { return immortalModeTime; }
    void SetPlayerColor(engine::Color color);

    // State for tools, tests and the headless trace.
    float CurrentJumpVelocity() const { return currentJumpVelocity; }
    float CurrentTimeCount() const { return currentTimeCount; }
    bool IsImmortal() const { return isImmortal; }
    bool IsTouchingScreen() const { return isTouchingScreen; }
    StackController* ClosestStackControl() const { return closestStackControl; }

    // The ball starts before the in-game manager builds the level and comes alive.
    int ExecutionOrder() const override { return -100; }
    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;
    void CheckWiring(engine::Wiring& wiring) const override;

  private:
    void SetPlayerState(brimtol::PlayerState state);
    void GameManager_GameStateChanged(brimtol::IngameState obj);
    void Player_Living();
    void Player_Died();
    void Player_CompletedLevel();
    void Land(float dt);
    void Splash();
    void ForgetRing();
    void PlaySound(SoundClip SoundManager::*clip) const;
    void RequestScreenshot() const;
    void ReadInput();
    void ReportMeter() const;
    engine::Routine CRHandleState_Player_Dead();
    engine::Routine CRCountingImmortalMode();

    brimtol::PlayerState playerState = brimtol::PlayerState::Player_Prepare;
    float targetY = 0.0f;
    StackController* closestStackControl = nullptr;
    float lastSavedYPos = 0.0f;
    float currentJumpVelocity = 0.0f;
    float closestYAxis = -1.0f;
    float currentTimeCount = 0.0f;
    bool isTouchingScreen = false;
    bool isImmortal = false;
    float timeTemp = 0.0f;
    engine::Event<brimtol::IngameState>::Token gameStateToken = 0;
};

}  // namespace brimtol
