/*
 * Builds one level and carries it through its states. Start settles the level and the random state
 * first, because the group order and ring counts drawn afterwards depend on both. The drawn groups
 * give the total that sizes the pillar, then become rings taken from the pool. Only with the tower
 * standing is the playing state raised. From then on the public calls change the state, start a
 * delayed music routine to match, and on completion may save progress. The state event and
 * environment index live in the game context, so they can be reached without a manager.
 */
#include "gameplay/ingame_manager.h"

#include <climits>
#include <string>

#include "engine/core/game_context.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene_manager.h"
#include "engine/core/single_instance.h"
#include "engine/core/time.h"
#include "engine/core/wiring.h"
#include "engine/platform/preferences.h"
#include "gameplay/center_pillar_controller.h"
#include "gameplay/player_controller.h"
#include "gameplay/pool_manager.h"
#include "gameplay/replay_playback.h"
#include "gameplay/replay_recorder.h"
#include "gameplay/stack_controller.h"
#include "records/preference_key.h"
#include "screens/ingame_view_controller.h"
#include "screens/playing_view_controller.h"
#include "screens/view_manager.h"
#include "services/services_manager.h"
#include "services/sound_manager.h"

namespace brimtol {

namespace {

// What the game scene keeps across its managers: its state event, which starts with one
// handler that does nothing so raising it needs no empty check, and the environment index.
struct SceneState {
    SceneState() {
        gameStateChanged.Add([](brimtol::IngameState) {});
    }
    engine::Event<brimtol::IngameState> gameStateChanged;
    int environmentIndex = 0;
};

SceneState& Shared() {
    return engine::GameContext::Current().State<SceneState>();
}

// Dereferences the services instance unchecked, so it may be used only while that instance exists;
// CheckWiring asks for it.
SoundManager& Sound() {
    return *ServicesManager::Instance()->SoundManager();
}

// The routines play, pause, resume and stop the music only when a background clip is set.
bool HasBackgroundMusic() {
    return Sound().background.AudioClip() != nullptr;
}

}  // namespace

IngameManager* IngameManager::Instance() {
    return engine::SingleInstance<IngameManager>::Get();
}

engine::Event<brimtol::IngameState>& IngameManager::GameStateChanged() {
    return Shared().gameStateChanged;
}

int IngameManager::EnvironmentIndex() {
    return Shared().environmentIndex;
}
void IngameManager::SetEnvironmentIndex(int index) {
    Shared().environmentIndex = index;
}

void IngameManager::Awake() {
    engine::SingleInstance<IngameManager>::Replace(this);
}

void IngameManager::OnDestroy() {
    engine::SingleInstance<IngameManager>::Clear(this);
}

// Names what the methods here dereference without a null check. ReplayPlayback and ReplayRecorder
// are left out because ChooseAttempt tests for both and the level also runs without them.
void IngameManager::CheckWiring(engine::Wiring& wiring) const {
    wiring.Require("centerPillarControl", centerPillarControl);
    wiring.Require("bottomPillarTrans", bottomPillarTrans);
    wiring.Require("backgroundSpRenderer", backgroundSpRenderer);
    wiring.Require("deadlyStackPartMaterial", deadlyStackPartMaterial);
    wiring.RequireEach("completedLevelEffects", completedLevelEffects);
    wiring.RequireInstance("ViewManager", ViewManager::Instance());
    wiring.RequireInstance("ServicesManager", ServicesManager::Instance());
    wiring.RequireInstance("PlayerController", PlayerController::Instance());
    wiring.RequireInstance("PoolManager", PoolManager::Instance());
}

// The state begins as Ingame_GameOver, so the first PlayingGame from Start counts as a change and
// is announced. Storing before raising lets a handler that reads IngameState() see the new value.
void IngameManager::SetIngameState(brimtol::IngameState state) {
    if (state == gameState) {
        return;
    }
    gameState = state;
    GameStateChanged().Raise(state);
}

void IngameManager::Start() {
    engine::Time::SetTargetFrameRate(60);
    ViewManager::Instance()->OnLoadingSceneDone(engine::SceneManager::ActiveSceneName());
    isRevived = false;
    nextStackPosition = {stackXPosition, firstStackYPosition, stackZPosition};
    for (engine::ParticleSystem* effect : completedLevelEffects) {
        effect->gameObject().SetActive(false);
    }
    const int savedLevel = ReadSavedLevel();
    // Has to come before the table search: it sets currentLevel, which the search compares, and
    // for a replay it restores the generator that CreateStackDatas draws from.
    ChooseAttempt(savedLevel);
    for (const LevelConfig& config : listLevelConfig) {
        // The upper bound is exclusive: a row from 1 to 10 covers levels 1 to 9, and level 10
        // needs another row. The first match ends the search, since applying a second row would
        // append its groups to the same tower.
        if (config.MinLevel() <= currentLevel && currentLevel < config.MaxLevel()) {
            ApplyLevelConfig(config);
            break;
        }
    }
    BuildTower();
    // A replay is non-null only if ChooseAttempt found a ReplayPlayback instance, so the instance
    // needs no second check. Playback is set to its first frame before PlayingGame announces the
    // state.
    if (replay_ != nullptr) {
        ReplayPlayback::Instance()->Play(replay_, replayMode_);
    }
    PlayingGame();
}

// A queued replay is played from the generator state its level was built with; otherwise the
// player's attempt is recorded from the state the generator is in now.
void IngameManager::ChooseAttempt(int savedLevel) {
    replay_ =
        ReplayPlayback::Instance() != nullptr ? ReplayPlayback::TakeQueued(replayMode_) : nullptr;
    if (replay_ != nullptr) {
        currentLevel = replay_->level;
        // Only a rerun of a replay made outside testing may save progress; a watched one never
        // does.
        savesProgress_ = replayMode_ == ReplayPlayback::Mode::Rerun && !replay_->testingLevel;
        engine::Random::SetState(replay_->randomState);
        return;
    }
    // Zero means no testing level. Any other value replaces the saved level and keeps completion
    // from saving.
    currentLevel = testingLevel != 0 ? testingLevel : savedLevel;
    savesProgress_ = testingLevel == 0;
    if (ReplayRecorder* recorder = ReplayRecorder::Instance()) {
        // The generator state must be captured here, before CreateStackDatas makes its draws; a
        // later state would build a different tower when the recording is played.
        recorder->BeginAttempt(currentLevel, engine::Random::State(), savedLevel,
                               testingLevel != 0);
    }
}

int IngameManager::SavedLevel() {
    engine::Preferences& store = engine::Preferences::Current();
    const int level = store.GetInt(PreferenceKey::SAVED_LEVEL_PPK, 1);
    if (level >= 1) {
        return level;
    }
    engine::Log::Warning("preferences: the saved level " + std::to_string(level) +
                         " is below 1; playing level 1");
    store.SetInt(PreferenceKey::SAVED_LEVEL_PPK, 1);
    return 1;
}

// Writes level 1 when the key is missing, so the store holds a level from the first start on;
// SavedLevel then handles values below 1.
int IngameManager::ReadSavedLevel() const {
    engine::Preferences& store = engine::Preferences::Current();
    if (!store.HasKey(PreferenceKey::SAVED_LEVEL_PPK)) {
        store.SetInt(PreferenceKey::SAVED_LEVEL_PPK, 1);
    }
    return SavedLevel();
}

void IngameManager::ApplyLevelConfig(const LevelConfig& config) {
    backgroundSpRenderer->SetSprite(config.BackgroundSprite());
    deadlyStackPartMaterial->SetColor(config.DeadlyPartColor());
    PlayerController::Instance()->SetPlayerColor(config.PlayerColor());
    // Must precede SizePillar, which computes the height from the totalStack summed here.
    CreateStackDatas(config.ListStackConfig());
    SizePillar();
    CenterPillarData pillarData;
    pillarData.SetMinRotatingSpeed(config.MinCenterPillarRotatingSpeed());
    pillarData.SetMaxRotatingSpeed(config.MaxCenterPillarRotatingSpeed());
    pillarData.SetMinRotatingTime(config.MinCenterPillarRotatingTime());
    pillarData.SetMaxRotatingTime(config.MaxCenterPillarRotatingTime());
    centerPillarControl->OnSetup(pillarData);
}

// Stretches the pillar over the whole tower and moves its bottom piece to match. With 10 rings, a
// spacing of 2, a ring height of 1 and the pillar at y 0, the height is 9 * 2 + 1 + 0 + 5.5 =
// 24.5, and the bottom piece gets local y 5.5 - 24.5 = -19.
void IngameManager::SizePillar() {
    // A pool without a six-part template has said so; the tower then has no height to take.
    StackController* measure =
        PoolManager::Instance()->GetStackController(StackType::STACK_6_PARTS);
    if (measure == nullptr) {
        return;
    }
    // One ring height for every kind: the measuring ring stays free in the pool.
    const float h = measure->GetYSize();
    engine::Transform& pillar = centerPillarControl->transform();
    const float py = pillar.Position().y;
    const float height = static_cast<float>(totalStack - 1) * stackSpace + h + py + 5.5f;
    pillar.SetLocalScale({1.0f, height, 1.0f});
    const glm::vec3 world = bottomPillarTrans->Position();
    bottomPillarTrans->SetLocalPosition({world.x, 5.5f - height, world.z});
}

// Turns each config into one group, in random order, and draws its ring count. Groups and
// totalStack are added to what is already there, so a second call extends the tower data instead
// of replacing it. An empty list adds nothing.
void IngameManager::CreateStackDatas(const std::vector<StackConfig>& listStackConfig) {
    const int count = static_cast<int>(listStackConfig.size());
    std::vector<int> order;
    order.reserve(listStackConfig.size());
    while (static_cast<int>(order.size()) < count) {
        const int index = engine::Random::Range(0, count);
        // An index already taken is drawn again: for three configs the draws 1, 1, 0, 2 give the
        // order 1, 0, 2. Repeated draws also advance the generator, so changing this loop changes
        // the tower that a stored random state yields.
        if (std::find(order.begin(), order.end(), index) == order.end()) {
            order.push_back(index);
        }
    }
    for (const int index : order) {
        const StackConfig& config = listStackConfig[static_cast<std::size_t>(index)];
        StackData data;
        data.SetStackNumber(
            engine::Random::Range(config.MinStackNumber(), config.MaxStackNumber()));
        data.SetStackType(config.StackType());
        data.SetStackColor(config.StackColor());
        data.SetListIndexOfDeadlyPart(config.ListIndexOfDeadlyPart());
        data.SetStackAngle(config.FirstStackAngle());
        data.SetRotationChangeAmount(static_cast<float>(config.RotationChangeAmount()));
        totalStack += data.StackNumber();
        listStackData.push_back(data);
    }
}

void IngameManager::BuildTower() {
    PoolManager& pool = *PoolManager::Instance();
    for (const StackData& group : listStackData) {
        // One material is shared by all rings of the group, while deadly parts of every group
        // share deadlyStackPartMaterial, coloured in ApplyLevelConfig.
        auto material = std::make_shared<engine::Material>("SelfIlluminDiffuse");
        material->SetColor(group.StackColor());
        groupMaterials.push_back(material);
        for (int i = 0; i < group.StackNumber(); ++i) {
            // A kind the pool has no template for (which it has said) places no rings.
            StackController* ring = pool.GetStackController(group.StackType());
            if (ring == nullptr) {
                break;
            }
            ring->transform().SetPosition(nextStackPosition);
            // Activation must happen before the next request to the pool, which regards an
            // inactive ring as free and could hand out this one again.
            ring->gameObject().SetActive(true);
            ring->transform().SetParent(&centerPillarControl->transform(), true);
            // The angle grows by a fixed step within the group: starting at 30 with a change of
            // 10, the rings get 30, 40, 50.
            ring->InitValues(
                group.StackAngle() + group.RotationChangeAmount() * static_cast<float>(i),
                group.ListIndexOfDeadlyPart(), material, deadlyStackPartMaterial);
            nextStackPosition = ring->transform().Position() + glm::vec3(0.0f, -stackSpace, 0.0f);
        }
    }
}

void IngameManager::PlayingGame() {
    SetIngameState(brimtol::IngameState::Ingame_Playing);
    // A first start plays the music from its clip, while a return after a revive resumes what
    // Revive paused. SetContinueGame therefore sets isRevived before calling here.
    StartCoroutine(isRevived ? CRResumeBGMusic(0.5f) : CRPlayBGMusic(0.5f));
}

void IngameManager::Revive() {
    SetIngameState(brimtol::IngameState::Ingame_Revive);
    StartCoroutine(CRPauseBGMusic(0.5f));
}

void IngameManager::SetContinueGame() {
    isRevived = true;
    PlayingGame();
}

void IngameManager::GameOver() {
    SetIngameState(brimtol::IngameState::Ingame_GameOver);
    StartCoroutine(CRStopBGMusic(0.0f));
}

void IngameManager::CompletedLevel() {
    SetIngameState(brimtol::IngameState::Ingame_CompletedLevel);
    StartCoroutine(CRStopBGMusic(0.0f));
    Sound().PlayOneSound(Sound().passedLevel);
    // Start deactivated these effects, so each is activated before it is played.
    for (engine::ParticleSystem* effect : completedLevelEffects) {
        effect->gameObject().SetActive(true);
        effect->Play();
    }
    if (savesProgress_) {
        // The saved level only grows; at the largest int it stays there instead of wrapping.
        const int next = currentLevel == INT_MAX ? INT_MAX : currentLevel + 1;
        engine::Preferences::Current().SetInt(PreferenceKey::SAVED_LEVEL_PPK, next);
    }
}

// Scans all rings on each call and picks by the height of the ring's position, but returns that
// ring's top surface. The null test lets the first candidate win whatever its y, which matters
// because the rings lie below zero by default.
float IngameManager::GetTopYAxisOfClosestPlatform(StackController*& stackController) const {
    StackController* highest = nullptr;
    float highestY = 0.0f;
    for (StackController* ring : StackController::All()) {
        if (!ring->gameObject().activeInHierarchy() || ring->IsShattered()) {
            continue;
        }
        const float y = ring->transform().Position().y;
        if (highest == nullptr || y > highestY) {
            highest = ring;
            highestY = y;
        }
    }
    stackController = highest;
    if (highest == nullptr) {
        return bottomPillarTrans->Position().y;
    }
    return highest->GetTopYAxis();
}

// Call once per broken ring, as nothing here detects a repeat. The casts keep the fraction: 5 of
// 20 rings gives 0.25, where integer division would give 0.
void IngameManager::UpdateCurrentBrokenStack() {
    currentBrokenStack += 1;
    ViewManager::Instance()->IngameViewController()->PlayingViewControl()->UpdateLevelProgress(
        static_cast<float>(currentBrokenStack) / static_cast<float>(totalStack));
}

void IngameManager::PlayBackgroundMusic(float delay) {
    StartCoroutine(CRPlayBGMusic(delay));
}
void IngameManager::StopBackgroundMusic(float delay) {
    StartCoroutine(CRStopBGMusic(delay));
}
void IngameManager::PauseBackgroundMusic(float delay) {
    StartCoroutine(CRPauseBGMusic(delay));
}
void IngameManager::ResumeBackgroundMusic(float delay) {
    StartCoroutine(CRResumeBGMusic(delay));
}

// The clip is tested after the wait, so what counts is whether one is set when the delay ends, not
// when the routine was started. The other three music routines do the same.
engine::Routine IngameManager::CRPlayBGMusic(float delay) {
    co_await engine::WaitSeconds{delay};
    if (HasBackgroundMusic()) {
        Sound().PlayMusic(Sound().background, 0.5f);
    }
}

engine::Routine IngameManager::CRPauseBGMusic(float delay) {
    co_await engine::WaitSeconds{delay};
    if (HasBackgroundMusic()) {
        Sound().PauseMusic();
    }
}

engine::Routine IngameManager::CRResumeBGMusic(float delay) {
    co_await engine::WaitSeconds{delay};
    if (HasBackgroundMusic()) {
        Sound().ResumeMusic();
    }
}

engine::Routine IngameManager::CRStopBGMusic(float delay) {
    co_await engine::WaitSeconds{delay};
    if (HasBackgroundMusic()) {
        Sound().StopMusic(0.5f);
    }
}

}  // namespace brimtol
