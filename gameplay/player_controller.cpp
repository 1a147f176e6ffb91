/*
 * Runs the ball frame by frame: Update moves it, reshapes it and tests for contact, and Land then
 * bounces it, breaks the ring, kills the ball or finishes the level. Input is read after the move,
 * so a press steers the next frame. The pair closestStackControl and closestYAxis ties these steps
 * together: a falling frame fills it and ForgetRing empties it. State events from the in-game
 * manager bring the ball to life or revive it, while coroutines carry the delayed game over and
 * the immortal period.
 */
#include "gameplay/player_controller.h"

#include <algorithm>

#include "engine/core/game_context.h"
#include "engine/core/game_object.h"
#include "engine/core/single_instance.h"
#include "engine/core/time.h"
#include "engine/core/wiring.h"
#include "engine/input/hold_control.h"
#include "engine/render/trail_renderer.h"
#include "gameplay/effect_manager.h"
#include "gameplay/ingame_manager.h"
#include "gameplay/stack_controller.h"
#include "gameplay/stack_part_controller.h"
#include "screens/ingame_view_controller.h"
#include "screens/playing_view_controller.h"
#include "screens/view_manager.h"
#include "services/services_manager.h"
#include "services/share_manager.h"
#include "services/sound_manager.h"

namespace brimtol {

namespace {

// Marks "no ring cached": the next falling frame looks the ring up again.
constexpr float kNoRing = -1.0f;

}  // namespace

PlayerController* PlayerController::Instance() {
    return engine::SingleInstance<PlayerController>::Get();
}

engine::Event<brimtol::PlayerState>& PlayerController::PlayerStateChanged() {
    // Starts with one handler that does nothing, so raising it needs no empty check.
    struct Changed {
        Changed() {
            event.Add([](brimtol::PlayerState) {});
        }
        engine::Event<brimtol::PlayerState> event;
    };
    // The event is held by the current game context, not by a global, so its handlers belong to
    // that context.
    return engine::GameContext::Current().State<Changed>().event;
}

void PlayerController::Awake() {
    engine::SingleInstance<PlayerController>::Replace(this);
}

void PlayerController::OnDestroy() {
    engine::SingleInstance<PlayerController>::Clear(this);
}

void PlayerController::CheckWiring(engine::Wiring& wiring) const {
    wiring.Require("meshRender", meshRender);
    wiring.Require("playerMaterial", playerMaterial);
    wiring.Require("trailEffect", trailEffect);
    wiring.Require("trailEffect's TrailRenderer",
                   trailEffect->GetComponent<engine::TrailRenderer>());
    wiring.Require("explodeEffect", explodeEffect);
    wiring.Require("fireEffect", fireEffect);
    wiring.RequireInstance("IngameManager", IngameManager::Instance());
    wiring.RequireInstance("EffectManager", EffectManager::Instance());
    wiring.RequireInstance("ServicesManager", ServicesManager::Instance());
    wiring.RequireInstance("ViewManager", ViewManager::Instance());
}

void PlayerController::OnEnable() {
    // The handler captures this, so the token is kept for OnDisable to remove it before the ball
    // can go away.
    gameStateToken = IngameManager::GameStateChanged().Add(
        [this](brimtol::IngameState state) { GameManager_GameStateChanged(state); });
}

void PlayerController::OnDisable() {
    IngameManager::GameStateChanged().Remove(gameStateToken);
}

void PlayerController::Start() {
    SetPlayerState(brimtol::PlayerState::Player_Prepare);
    isImmortal = false;
    explodeEffect->gameObject().SetActive(false);
    fireEffect->gameObject().SetActive(false);
}

void PlayerController::SetPlayerColor(engine::Color color) {
    playerMaterial->SetColor(color);
    // The trail follows the ball's colour, a little see-through.
    trailEffect->GetComponent<engine::TrailRenderer>()->color = color.WithAlpha(0.6f);
    // The burst at death is the ball breaking up, so it is the ball's colour too.
    explodeEffect->settings.startColor = color.WithAlpha(1.0f);
    explodeEffect->settings.endColor = color.WithAlpha(0.0f);
}

// The field changes before the event is raised, so a handler that calls PlayerState() sees the new
// value. Setting the same state again raises nothing.
void PlayerController::SetPlayerState(brimtol::PlayerState state) {
    if (state == playerState) {
        return;
    }
    playerState = state;
    PlayerStateChanged().Raise(state);
}

// Other states are ignored: a dead ball stays dead through Ingame_Revive until Ingame_Playing
// arrives, and death itself starts in Land.
void PlayerController::GameManager_GameStateChanged(brimtol::IngameState obj) {
    if (obj == brimtol::IngameState::Ingame_CompletedLevel) {
        Player_CompletedLevel();
    } else if (obj == brimtol::IngameState::Ingame_Playing) {
        Player_Living();
    }
}

void PlayerController::Player_Living() {
    SetPlayerState(brimtol::PlayerState::Player_Living);
    // A first start needs just the state change. The rest undoes what Player_Died hid and applies
    // to a revived ball.
    if (!IngameManager::Instance()->IsRevived()) {
        return;
    }
    meshRender->SetEnabled(true);
    explodeEffect->gameObject().SetActive(false);
    fireEffect->gameObject().SetActive(false);
    trailEffect->SetActive(true);
    currentTimeCount = 0.0f;
    const glm::vec3 position = transform().Position();
    // Puts the ball at the height of the ring top that killed it, keeping x and z.
    transform().SetPosition({position.x, lastSavedYPos, position.z});
}

void PlayerController::Player_Died() {
    SetPlayerState(brimtol::PlayerState::Player_Died);
    PlaySound(&SoundManager::playerDied);
    RequestScreenshot();
    // Update stops for a dead ball, so a release would go unnoticed; without this a revived ball
    // could still count as held.
    isTouchingScreen = false;
    meshRender->SetEnabled(false);
    explodeEffect->gameObject().SetActive(true);
    explodeEffect->Play();
    trailEffect->SetActive(false);
    currentTimeCount = 0.0f;
    StartCoroutine(CRHandleState_Player_Dead());
}

void PlayerController::Player_CompletedLevel() {
    SetPlayerState(brimtol::PlayerState::Player_CompletedLevel);
    RequestScreenshot();
}

engine::Routine PlayerController::CRHandleState_Player_Dead() {
    RequestScreenshot();
    // Waiting a frame lets Land and Update finish with the dead ball before the manager reacts to
    // the game over.
    co_await engine::WaitFrame{};
    IngameManager::Instance()->GameOver();
}

void PlayerController::Update() {
    if (playerState == brimtol::PlayerState::Player_Died) {
        return;
    }
    const float dt = engine::Time::DeltaTime();
    const float g = fallDownVelocity;
    float v = currentJumpVelocity;
    glm::vec3 position = transform().Position();
    // Uses the velocity from before this frame's change, plus the gravity term. With v = 15, g =
    // -40 and dt = 0.02 the ball rises 0.3 - 0.008 = 0.292.
    position.y += v * dt + 0.5f * g * dt * dt;
    transform().SetPosition(position);

    // Holding drops the ball at once: any velocity above a quarter of g (-10 by default) is cut to
    // that, then gravity adds to it, with no cap while held. Without a hold, a fall faster than g
    // is pulled back to g, here -40.
    if (isTouchingScreen) {
        if (v > g * 0.25f) {
            v = g * 0.25f;
        }
        v = v + g * dt;
    } else if (v < g) {
        v = g;
    } else {
        v = v + g * dt;
    }
    currentJumpVelocity = v;

    glm::vec3 scale = transform().LocalScale();
    if (v < 0.0f) {
        // Only the x scale changes, narrowing in a fall and widening in a rise. A step may pass
        // the limit slightly; the next frame snaps it back. At the defaults, 1.25 to 0.85 takes
        // about 0.2 seconds.
        scale.x = scale.x > minScale ? scale.x - scalingFactor * dt : minScale;
        transform().SetLocalScale(scale);
        // The lookup also fills closestStackControl and runs once per ring; bounces on the same
        // ring reuse the cached height.
        if (closestYAxis == kNoRing) {
            closestYAxis =
                IngameManager::Instance()->GetTopYAxisOfClosestPlatform(closestStackControl);
        }
        // Half the mesh height below the ball's position is its underside. A ball 1 unit tall at y
        // = 5.55 over a surface at 5 has a gap of 0.05, which counts as contact.
        const float bottom = position.y - 0.5f * meshRender->WorldBounds().size().y;
        if (bottom - closestYAxis <= 0.1f) {
            Land(dt);
        }
    } else {
        scale.x = scale.x < maxScale ? scale.x + scalingFactor * dt : maxScale;
        transform().SetLocalScale(scale);
    }

    if (playerState == brimtol::PlayerState::Player_Living) {
        ReadInput();
    }
    ReportMeter();
}

// The pointer through the hold control, which may turn taps into a toggled hold.
void PlayerController::ReadInput() {
    if (engine::HoldControl::GetDown() || engine::HoldControl::GetHeld()) {
        isTouchingScreen = true;
    }
    if (engine::HoldControl::GetUp() && isTouchingScreen) {
        isTouchingScreen = false;
    }
}

// Runs at most once a frame, while the ball is falling, so at most one ring breaks per frame.
// Immortal and held smashes any ring; held alone breaks a ring unless the nearest slice is deadly;
// not held bounces in both modes.
void PlayerController::Land(float dt) {
    // No ring left: the ball is on the bottom pillar.
    if (closestStackControl == nullptr) {
        // The cached height is kept, so the ball goes on bouncing on the pillar. The state check
        // makes the level complete once, since Player_CompletedLevel leaves Player_Living.
        currentJumpVelocity = jumpUpVelocity;
        if (playerState == brimtol::PlayerState::Player_Living) {
            Player_CompletedLevel();
            IngameManager::Instance()->CompletedLevel();
        }
        return;
    }
    targetY = closestYAxis;
    if (isImmortal && isTouchingScreen) {
        PlaySound(&SoundManager::immortalBreakStack);
        closestStackControl->ShatterAllParts();
        // The fading ring shows the smashed ring, so it takes the ring's own centre on the
        // tower's axis; a slice's object sits at the slice's middle, off the axis.
        EffectManager::Instance()->CreateFadingStackEffect(
            closestStackControl->transform().Position());
        ForgetRing();
    } else if (isImmortal) {
        PlaySound(&SoundManager::jump);
        currentJumpVelocity = jumpUpVelocity;
        Splash();
    } else if (isTouchingScreen) {
        // A ring with no part near the ball has nothing deadly under it.
        StackPartController* part = closestStackControl->GetClosestStackPartController();
        if (part != nullptr && part->IsDeadlyPart()) {
            // Must be saved before ForgetRing wipes closestYAxis; Player_Living reads it on
            // revival.
            lastSavedYPos = closestYAxis;
            Player_Died();
        } else {
            // Each broken ring adds one frame's time, not the time held. At dt = 0.04 the meter
            // reaches 0.28 after seven rings and passes the 0.3 threshold on the eighth.
            currentTimeCount += dt;
            if (currentTimeCount >= timeCountToEnableImmortalMode) {
                currentTimeCount = timeCountToEnableImmortalMode;
                StartCoroutine(CRCountingImmortalMode());
            }
            PlaySound(&SoundManager::normalBreakStack);
            closestStackControl->ShatterAllParts();
        }
        ForgetRing();
    } else {
        PlaySound(&SoundManager::jump);
        // A plain bounce takes one frame's time back off the meter, never below zero.
        currentTimeCount = std::clamp(currentTimeCount - dt, 0.0f, timeCountToEnableImmortalMode);
        currentJumpVelocity = jumpUpVelocity;
        Splash();
    }
}

void PlayerController::Splash() {
    EffectManager& effects = *EffectManager::Instance();
    const glm::vec3 ball = transform().Position();
    // Lifted 0.05 above the ring's top so the splash does not sink into the surface. A ring must
    // be cached here, because its transform is passed along with the splash.
    const glm::vec3 point(ball.x, closestYAxis + 0.05f, ball.z);
    effects.CreateSplashesTextureEffect(point, playerMaterial->color(),
                                        &closestStackControl->transform());
    effects.CreateSplashesDustEffect(point);
}

// Both fields must be reset together. Clearing just the pointer would leave the old height in use,
// and Land would take the null ring for the bottom pillar and complete the level.
void PlayerController::ForgetRing() {
    closestStackControl = nullptr;
    closestYAxis = kNoRing;
}

engine::Routine PlayerController::CRCountingImmortalMode() {
    isImmortal = true;
    fireEffect->gameObject().SetActive(true);
    fireEffect->Play();
    // Counts down by frame time; a duration of zero or less skips the loop and ends the mode
    // straight away.
    timeTemp = immortalModeTime;
    if (timeTemp > 0.0f) {
        co_await engine::WaitFrame{};
        for (;;) {
            timeTemp -= engine::Time::DeltaTime();
            // Keeps the meter empty for the whole period, so filling it starts from zero
            // afterwards.
            currentTimeCount = 0.0f;
            if (timeTemp <= 0.0f) {
                break;
            }
            co_await engine::WaitFrame{};
        }
    }
    isImmortal = false;
    currentTimeCount = 0.0f;
    fireEffect->Stop();
    // Immortality is already over here; the extra second gives particles already emitted time to
    // fade before their object is switched off.
    co_await engine::WaitSeconds{1.0};
    fireEffect->gameObject().SetActive(false);
}

// Takes a pointer to a SoundManager member, so callers name a clip without fetching the manager,
// which is looked up on each call.
void PlayerController::PlaySound(SoundClip SoundManager::*clip) const {
    SoundManager& sound = *ServicesManager::Instance()->SoundManager();
    sound.PlayOneSound(sound.*clip);
}

void PlayerController::RequestScreenshot() const {
    ServicesManager::Instance()->ShareManager()->CreateScreenshot();
}

void PlayerController::ReportMeter() const {
    ViewManager::Instance()
        ->IngameViewController()
        ->PlayingViewControl()
        ->UpdateImmortalModeTimeView(currentTimeCount, timeCountToEnableImmortalMode);
}

}  // namespace brimtol
