/*
 * Runs the sound manager in a headless game at 0.25 s per frame and checks its stored switches,
 * volume ramps, playback control and survival across scene loads. World registers scenes that
 * build a service registry and loads one at once, so the registry exists before the first frame,
 * while the sound manager starts only in that frame. Tests then call it and read the audio source,
 * the preferences store or one mixed sample. The start counter is shared by the whole process and
 * reset by each World.
 */
#include "services/sound_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/audio_mixer.h"
#include "engine/core/game_object.h"
#include "engine/core/object_ref.h"
#include "engine/core/scene_manager.h"
#include "engine/platform/headless_app.h"
#include "records/preference_key.h"
#include "services/leaderboard_manager.h"
#include "services/services_manager.h"
#include "services/share_manager.h"
#include "tests/support/test_game.h"

namespace brimtol {
namespace {

using test::TestGame;

int soundManagerStarts = 0;

// Counts start steps, so a test can tell that a duplicate registry's sound manager never ran.
struct CountingSoundManager : SoundManager {
    // The base step must still run, because it creates missing switches and sets the mute flags
    // the tests read.
    void Start() override {
        ++soundManagerStarts;
        SoundManager::Start();
    }
};

// Each sample has the same value, so a mixed level does not depend on the playback position.
SoundClip Tone(float level) {
    return SoundClip(
        std::make_shared<const engine::AudioClip>("tone", 1000, std::vector<float>(1000, level)));
}

// What a scene setup builds: the registry on a root object with its three services, the
// sound manager on a child.
void BuildRegistry() {
    engine::GameObject* root = engine::GameObject::Create("ServicesManager");
    auto* services = root->AddComponent<ServicesManager>();
    engine::GameObject* soundObject =
        engine::GameObject::Create("SoundManager", &root->transform());
    auto* sound = soundObject->AddComponent<CountingSoundManager>();
    // The sources and clips are assigned after the component is added but before the first frame,
    // so they are in place when Start() runs. The button clip is left unset, which the overlap
    // test uses.
    sound->soundSource = soundObject->AddComponent<engine::AudioSource>();
    sound->musicSource = soundObject->AddComponent<engine::AudioSource>();
    sound->background = Tone(0.5f);
    sound->jump = Tone(0.25f);
    services->soundManager = sound;
    services->shareManager = root->AddComponent<ShareManager>();
    services->leaderboardManager = root->AddComponent<LeaderboardManager>();
}

float MixedLevel(engine::AudioSource* source) {
    // Silence is 0, so starting at -1 keeps an output the mixer never wrote from passing as
    // silence.
    float out = -1.0f;
    engine::AudioMixer::Mix({source}, 1000, &out, 1);
    return out;
}

// A run of the game at 0.25 s per frame on a fresh preferences store in a temporary folder,
// holding `stored`. The scenes "Home" and "Ingame" each carry a registry, "Twice" two; the run
// opens `scene` before its first frame.
class World {
  public:
    explicit World(const std::vector<std::pair<const char*, int>>& stored = {},
                   const char* scene = "Home")
        : game({.dt = 0.25, .stored = {stored.begin(), stored.end()}}) {
        // Reset before the scene is loaded, so starts from an earlier test in the same process are
        // not counted.
        soundManagerStarts = 0;
        app.runtime().RegisterScene("Home", BuildRegistry);
        app.runtime().RegisterScene("Ingame", BuildRegistry);
        app.runtime().RegisterScene("Twice", [] {
            BuildRegistry();
            BuildRegistry();
        });
        app.runtime().LoadSceneNow(scene);
    }

    // Looks the registry up on each call and dereferences it, so it may only be used while one is
    // alive.
    SoundManager& Sound() { return *ServicesManager::Instance()->SoundManager(); }
    engine::AudioSource& Music() { return *Sound().musicSource; }
    std::size_t RunningRoutines() { return app.runtime().Routines().LiveCount(); }

    // Must stay ahead of the two members below: they are initialised from it, and members are
    // initialised in the order they are declared.
    TestGame game;
    engine::HeadlessApp& app = game.app();
    engine::SqlitePreferences* store = &game.store();
};

// Most cases start after the first frame, once the sound manager has started.
class SoundManagerTest : public ::testing::Test {
  protected:
    void SetUp() override { world.app.Step(); }
    // Must be declared before the two references, which are bound through it. They stay usable
    // across scene loads because the first registry is kept.
    World world;
    SoundManager& sound = world.Sound();
    engine::AudioSource& music = world.Music();
};

TEST(SoundManagerStartTest, CreatesMissingSwitchesAsOnAndMutesFromTheSwitches) {
    const struct {
        std::vector<std::pair<const char*, int>> stored;
        int soundAfter, musicAfter;
        bool soundOff, musicOff;
    } cases[] = {
        {{}, 1, 1, false, false},
        {{{PreferenceKey::SOUND_PPK, 0}}, 0, 1, true, false},
        // Any value but 0 is on, and a stored value is left as it is.
        {{{PreferenceKey::SOUND_PPK, 2}, {PreferenceKey::MUSIC_PPK, 0}}, 2, 0, false, true},
    };
    for (const auto& c : cases) {
        World world(c.stored);
        world.app.Step();
        SoundManager& sound = world.Sound();
        // The fallback of -1 tells a missing key from a stored 0.
        EXPECT_EQ(world.store->GetInt(PreferenceKey::SOUND_PPK, -1), c.soundAfter);
        EXPECT_EQ(world.store->GetInt(PreferenceKey::MUSIC_PPK, -1), c.musicAfter);
        EXPECT_EQ(sound.IsSoundOff(), c.soundOff);
        EXPECT_EQ(sound.IsMusicOff(), c.musicOff);
        EXPECT_EQ(sound.soundSource->mute(), c.soundOff);
        EXPECT_EQ(sound.musicSource->mute(), c.musicOff);
    }
}

TEST(SoundManagerToggleTest, TogglesFlipTheStoredSwitchAndTheMuteFlag) {
    World world({{PreferenceKey::SOUND_PPK, 2}, {PreferenceKey::MUSIC_PPK, 5}});
    world.app.Step();
    SoundManager& sound = world.Sound();
    const struct {
        void (SoundManager::*toggle)();
        const char* key;
        engine::AudioSource* source;
    } switches[] = {{&SoundManager::ToggleSound, PreferenceKey::SOUND_PPK, sound.soundSource},
                    {&SoundManager::ToggleMusic, PreferenceKey::MUSIC_PPK, sound.musicSource}};
    for (const auto& s : switches) {
        // The stored 2 and 5 count as on, so the first toggle writes 0. The next writes 1, not the
        // old value, and the third switches off again.
        for (const int expected : {0, 1, 0}) {
            (sound.*s.toggle)();
            EXPECT_EQ(world.store->GetInt(s.key, -1), expected) << s.key;
            EXPECT_EQ(s.source->mute(), expected == 0) << s.key;
        }
    }
    EXPECT_TRUE(sound.IsSoundOff());
    EXPECT_TRUE(sound.IsMusicOff());
}

TEST_F(SoundManagerTest, PlayMusicStartsTheLoopSilentAndRampsUpOncePerFrame) {
    // Before each frame the volume is set to a marker, so a frame whose ramp step wrote
    // nothing shows the marker.
    constexpr float kUntouched = 0.77f;
    const struct {
        // The target volume is 0.3 and the first ramp step happens inside the call. For 0.5 s a
        // step is 0.3 * 0.25 / 0.5 = 0.15. For 0.6 s it is 0.125, and the third step is capped at
        // 0.3 instead of reaching 0.375. Zero or negative times start no ramp.
        float volumeUpTime;
        std::vector<float> volumes;  // right after the call, then after each frame
    } cases[] = {
        {0.5f, {0.15f, 0.3f, kUntouched}},
        {0.6f, {0.125f, 0.25f, 0.3f, kUntouched}},
        {0.0f, {0.0f}},
        {-1.0f, {0.0f}},
    };
    for (const auto& c : cases) {
        sound.PlayMusic(sound.background, c.volumeUpTime);
        EXPECT_EQ(music.clip(), sound.background.AudioClip());
        EXPECT_TRUE(music.loop());
        EXPECT_TRUE(music.isPlaying());
        std::vector<float> volumes = {music.volume()};
        // A finished ramp is noticed only by its routine ending, one frame after its last write,
        // which is why the longer cases end with the marker. The size limit stops a ramp that
        // never ends.
        while (world.RunningRoutines() > 0 && volumes.size() < 10) {
            music.SetVolume(kUntouched);
            world.app.Step();
            volumes.push_back(music.volume());
        }
        ASSERT_EQ(volumes.size(), c.volumes.size()) << c.volumeUpTime;
        for (std::size_t i = 0; i < volumes.size(); ++i) {
            EXPECT_NEAR(volumes[i], c.volumes[i], 1e-6) << c.volumeUpTime << " step " << i;
        }
    }
}

TEST_F(SoundManagerTest, PlayMusicRestartsATrackThatIsPlaying) {
    sound.PlayMusic(sound.background, 0.5f);
    // Moves the position away from zero, so that a restart can be told from a resume.
    music.Advance(0.3);
    sound.PauseMusic();
    sound.PlayMusic(sound.background, 0.5f);
    ASSERT_TRUE(music.isPlaying());
    EXPECT_DOUBLE_EQ(music.voices()[0].cursor, 0.0);
}

TEST(SoundManagerMusicOffTest, PlayMusicWhileMusicIsOffStartsNothingNowOrAfterToggling) {
    World world({{PreferenceKey::MUSIC_PPK, 0}});
    world.app.Step();
    SoundManager& sound = world.Sound();
    sound.PlayMusic(sound.background, 0.5f);
    // A request made while music is off is dropped, not kept for later: no clip is set and no ramp
    // runs. After toggling, a caller has to ask for the music again.
    EXPECT_EQ(world.Music().clip(), nullptr);
    EXPECT_EQ(world.RunningRoutines(), 0u);
    sound.ToggleMusic();
    world.app.Step();
    EXPECT_FALSE(world.Music().mute());
    EXPECT_FALSE(world.Music().isPlaying());
    EXPECT_EQ(world.Music().clip(), nullptr);
}

TEST_F(SoundManagerTest, StopMusicSilencesAtOnceThenRampsTheVolumeDown) {
    sound.PlayMusic(sound.background, 0.5f);
    world.app.Step(2);
    ASSERT_FLOAT_EQ(music.volume(), 0.3f);
    // Shows that the music is audible at this point, at 0.5 * 0.3 = 0.15, so the silence after the
    // stop means something.
    ASSERT_GT(MixedLevel(&music), 0.0f);

    sound.StopMusic(0.5f);
    EXPECT_FALSE(music.isPlaying());
    EXPECT_EQ(MixedLevel(&music), 0.0f);
    // The fall from 0.3 over 0.5 s takes 0.15 per frame, and its first step is made inside the
    // call. Playback has already ended, so only the volume value is still moving.
    EXPECT_FLOAT_EQ(music.volume(), 0.15f);
    world.app.StepSeconds(0.5);
    EXPECT_EQ(music.volume(), 0.0f);

    // Resuming applies to paused music only; stopped music has to be started with PlayMusic().
    sound.ResumeMusic();
    EXPECT_FALSE(music.isPlaying());
}

TEST_F(SoundManagerTest, PauseAndResumeKeepThePositionAndTheVolume) {
    sound.PlayMusic(sound.background, 0.5f);
    // Each frame's silent output moves the music on by the frame's 0.25 s.
    world.app.Step(2);
    const double cursor = music.voices()[0].cursor;
    EXPECT_GT(cursor, 0.0);
    sound.PauseMusic();
    EXPECT_TRUE(music.isPaused());
    EXPECT_EQ(MixedLevel(&music), 0.0f);
    // A frame passes while paused, so an output that kept moving paused music on would shift the
    // position compared below.
    world.app.Step();
    sound.ResumeMusic();
    ASSERT_TRUE(music.isPlaying());
    EXPECT_DOUBLE_EQ(music.voices()[0].cursor, cursor);
    EXPECT_FLOAT_EQ(music.volume(), 0.3f);
}

TEST_F(SoundManagerTest, SoundsOverlapOnTheSoundSourceAndTheSwitchSilencesThem) {
    sound.PlayOneSound(sound.jump);
    sound.PlayOneSound(sound.jump);
    sound.PlayOneSound(sound.button);  // no audio data: plays nothing
    EXPECT_EQ(sound.soundSource->voices().size(), 2u);
    // Two voices at 0.25 add up to 0.5. With only one voice per source the level would be 0.25.
    EXPECT_FLOAT_EQ(MixedLevel(sound.soundSource), 0.5f);
    sound.ToggleSound();
    EXPECT_EQ(MixedLevel(sound.soundSource), 0.0f);
    // Off does not stop what is playing, and PlayOneSound does not ask the switch.
    sound.PlayOneSound(sound.jump);
    // Each mix takes a single output frame and no game frame passes, so the first two voices are
    // still there and the new one, though muted, makes three.
    EXPECT_EQ(sound.soundSource->voices().size(), 3u);
}

TEST_F(SoundManagerTest, TheFirstRegistrySurvivesSceneLoadsAndLaterOnesDestroyThemselves) {
    ServicesManager* first = ServicesManager::Instance();
    sound.PlayMusic(sound.background, 0.5f);
    for (const char* scene : {"Ingame", "Home"}) {
        engine::SceneManager::LoadScene(scene);
        // Each loaded scene builds a registry of its own, and these frames let the load happen and
        // the newcomer go.
        world.app.Step(2);
        ASSERT_EQ(engine::SceneManager::ActiveSceneName(), scene);
        EXPECT_EQ(ServicesManager::Instance(), first);
        EXPECT_TRUE(music.isPlaying()) << "the music carries over into " << scene;
    }
    EXPECT_EQ(world.app.runtime().LiveObjectCount(), 2u);  // the registry and its sound object
    EXPECT_EQ(soundManagerStarts, 1);
}

TEST(ServicesManagerTest, ASecondRegistryInTheSameSceneIsDestroyedDuringItsCreation) {
    World world({}, "Twice");
    ServicesManager* first = ServicesManager::Instance();
    ASSERT_NE(first, nullptr);
    // Checked before any frame has run: the second registry and its sound object are already gone,
    // so neither can start.
    EXPECT_EQ(world.app.runtime().LiveObjectCount(), 2u);
    world.app.Step(2);
    EXPECT_EQ(soundManagerStarts, 1);
    EXPECT_EQ(ServicesManager::Instance(), first);
    EXPECT_TRUE(first->gameObject().IsDontDestroyOnLoad());
    EXPECT_NE(first->ShareManager(), nullptr);
    EXPECT_NE(first->LeaderboardManager(), nullptr);
}

TEST(ServicesManagerTest, ADestroyedRegistryReadsAsNull) {
    World world;
    ServicesManager* first = ServicesManager::Instance();
    ASSERT_NE(first, nullptr);
    engine::GameObject::Destroy(&first->gameObject());
    // No frame passes after the destruction, so the lookup must give null at once. The old pointer
    // in first must not be used any more.
    EXPECT_EQ(ServicesManager::Instance(), nullptr);
}

}  // namespace
}  // namespace brimtol
