#pragma once

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/transform.h"
#include "engine/render/material.h"
#include "engine/render/particle_system.h"
#include "engine/render/sprite_renderer.h"
#include "gameplay/ingame_state.h"
#include "gameplay/replay_playback.h"
#include "records/level_config.h"
#include "records/stack_data.h"
#include "replay/replay.h"

namespace brimtol {

class CenterPillarController;
class StackController;

// The authority of the game scene: builds the level from the level table and the
// saved level, owns the game state and announces its changes, tells the ball where
// the next surface is, counts broken rings and runs the background music.
class IngameManager : public engine::Component {
  public:
    int testingLevel = 0;
    float reviveWaitTime = 5.0f;
    float stackXPosition = 0.0f;
    float stackZPosition = 4.0f;
    float firstStackYPosition = -1.0f;
    float stackSpace = 2.0f;
    std::vector<LevelConfig> listLevelConfig;
    CenterPillarController* centerPillarControl = nullptr;
    engine::Transform* bottomPillarTrans = nullptr;
    engine::SpriteRenderer* backgroundSpRenderer = nullptr;
    std::shared_ptr<engine::Material> deadlyStackPartMaterial;
    std::vector<engine::ParticleSystem*> completedLevelEffects;

    static IngameManager* Instance();
    // Raised with the new state on every real change; starts with one empty handler.
    static engine::Event<brimtol::IngameState>& GameStateChanged();
    static int EnvironmentIndex();
    static void SetEnvironmentIndex(int index);
    // The level the player's progress is at, as the game plays, shows and uploads it: 1 when none
    // is saved. A saved level below 1 (a store edited by hand) is said in one line and saved as 1.
    static int SavedLevel();

    brimtol::IngameState IngameState() const { return gameState; }
    // Equal values do nothing; a change is stored, then announced synchronously.
    void SetIngameState(brimtol::IngameState state);
    int CurrentLevel() const { return currentLevel; }
    void SetCurrentLevel(int level) { currentLevel = level; }
    bool IsRevived() const { return isRevived; }
    void SetIsRevived(bool revived) { isRevived = revived; }
    float ReviveWaitTime() const { return reviveWaitTime; }
    engine::Transform* BottomPillarTrans() const { return bottomPillarTrans; }
    StackController* CurrentHighestStackControl() const { return currentHighestStackControl; }
    void SetCurrentHighestStackControl(StackController* ring) { currentHighestStackControl = ring; }
    float TimePassed() const { return timePassed; }
    void SetTimePassed(float seconds) { timePassed = seconds; }

    void PlayingGame();
    void Revive();
    void SetContinueGame();
    void GameOver();
    void CompletedLevel();
    void CreateStackDatas(const std::vector<StackConfig>& listStackConfig);
    // World y of the highest ring that is active and not shattered, which goes to
    // `stackController`; with none left, nullptr and the bottom pillar's world y.
    float GetTopYAxisOfClosestPlatform(StackController*& stackController) const;
    void UpdateCurrentBrokenStack();
    void PlayBackgroundMusic(float delay);
    void StopBackgroundMusic(float delay);
    void PauseBackgroundMusic(float delay);
    void ResumeBackgroundMusic(float delay);

    const std::vector<StackData>& ListStackData() const { return listStackData; }
    int TotalStack() const { return totalStack; }
    // The replay this scene plays in the player's place, null for the player's own attempt.
    const Replay* PlayedReplay() const { return replay_.get(); }
    int CurrentBrokenStack() const { return currentBrokenStack; }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void CheckWiring(engine::Wiring& wiring) const override;

  private:
    void ApplyLevelConfig(const LevelConfig& config);
    void SizePillar();
    void BuildTower();
    int ReadSavedLevel() const;
    void ChooseAttempt(int savedLevel);
    engine::Routine CRPlayBGMusic(float delay);
    engine::Routine CRPauseBGMusic(float delay);
    engine::Routine CRResumeBGMusic(float delay);
    engine::Routine CRStopBGMusic(float delay);

    int currentLevel = 0;
    bool isRevived = false;
    brimtol::IngameState gameState = brimtol::IngameState::Ingame_GameOver;
    std::vector<StackData> listStackData;
    std::vector<std::shared_ptr<engine::Material>> groupMaterials;
    glm::vec3 nextStackPosition{0.0f};
    int totalStack = 0;
    int currentBrokenStack = 0;
    StackController* currentHighestStackControl = nullptr;
    float timePassed = 0.0f;
    // The replay this scene plays in the player's place; null for the player's own attempt.
    std::shared_ptr<const Replay> replay_;
    ReplayPlayback::Mode replayMode_ = ReplayPlayback::Mode::Watch;
    // Completing the level saves the next one.
    bool savesProgress_ = false;
};

}  // namespace brimtol
