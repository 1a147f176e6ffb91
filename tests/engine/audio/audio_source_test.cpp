/*
 * Exercises playback without listening to it: Advance moves each voice's cursor by game time,
 * while AudioMixer::Mix renders the enabled sources from those cursors into a buffer the tests
 * read. Mixing leaves the cursors where they were, so a test can mix ahead and then advance over
 * the same stretch. Clips mostly hold one constant level, which makes an output sample a simple
 * sum of the voices heard.
 */
#include "engine/audio/audio_source.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/audio/audio_mixer.h"
#include "engine/core/game_object.h"
#include "engine/platform/headless_app.h"

namespace engine {
namespace {

// At 1000 samples per second, one sample is one millisecond and one output frame.
constexpr int kRate = 1000;

std::shared_ptr<const AudioClip> Constant(float level, int samples) {
    return std::make_shared<const AudioClip>(
        "constant", kRate, std::vector<float>(static_cast<std::size_t>(samples), level));
}

class AudioSourceTest : public ::testing::Test {
  protected:
    // Filled with -9, outside the mix's range, so a frame the mixer failed to write would show up
    // instead of passing for silence.
    std::vector<float> Mix(int frames, int rate = kRate) {
        std::vector<float> out(static_cast<std::size_t>(frames), -9.0f);
        AudioMixer::Mix(AudioSource::Enabled(), rate, out.data(), frames);
        return out;
    }

    // Declared before source, so the app is already there when the object is created.
    HeadlessApp app;
    AudioSource* source = GameObject::Create("speaker")->AddComponent<AudioSource>();
};

TEST_F(AudioSourceTest, OneShotsOverlapInTheMixAndEachEndsOnItsOwn) {
    source->PlayOneShot(Constant(0.25f, 100));
    // 50 samples on: the first voice has 50 left when the second starts at 0.
    source->Advance(0.05);
    source->PlayOneShot(Constant(0.25f, 100), 0.5f);
    ASSERT_EQ(source->voices().size(), 2u);

    const std::vector<float> out = Mix(120);
    // 0.25 from the first plus 0.25 * 0.5 from the second.
    EXPECT_FLOAT_EQ(out[0], 0.375f);
    EXPECT_FLOAT_EQ(out[49], 0.375f);
    EXPECT_FLOAT_EQ(out[50], 0.125f);  // the first one has ended
    EXPECT_FLOAT_EQ(out[99], 0.125f);
    EXPECT_FLOAT_EQ(out[100], 0.0f);

    // The cursors had stayed at 50 and 0 through the mix; 60 samples on, the first is past its 100
    // and dropped, the second at 60.
    source->Advance(0.06);
    ASSERT_EQ(source->voices().size(), 1u);
    EXPECT_DOUBLE_EQ(source->voices()[0].cursor, 60.0);
    source->Advance(0.04);
    EXPECT_TRUE(source->voices().empty());
}

TEST_F(AudioSourceTest, OneShotsAndTheMainClipDoNotInterruptEachOther) {
    source->SetClip(Constant(0.25f, 1000));
    source->Play();
    source->PlayOneShot(Constant(0.25f, 1000));
    source->Play();  // restarts the main clip only
    EXPECT_EQ(source->voices().size(), 2u);
    EXPECT_FLOAT_EQ(Mix(1)[0], 0.5f);
    source->Stop();  // ends everything at once
    EXPECT_FLOAT_EQ(Mix(1)[0], 0.0f);
}

TEST_F(AudioSourceTest, LevelFollowsVolumeAndScaleAndMuteSilencesWithoutStopping) {
    const struct {
        float volume;
        float scale;
        bool mute;
        float level;
    } cases[] = {
        {1.0f, 1.0f, false, 0.25f}, {0.5f, 1.0f, false, 0.125f}, {0.5f, 2.0f, false, 0.25f},
        {2.0f, 1.0f, false, 0.25f},  // volume is clamped to 1
        {-1.0f, 1.0f, false, 0.0f}, {1.0f, -1.0f, false, 0.0f},  {1.0f, 1.0f, true, 0.0f},
    };
    // Only the volume is clamped to 1: 0.5 * 2.0 leaves the clip at its full 0.25. A negative
    // volume or scale gives silence.
    for (const auto& c : cases) {
        // Clears the last case's one-shot, which would otherwise add to this one's level.
        source->Stop();
        source->SetVolume(c.volume);
        source->SetMute(c.mute);
        source->PlayOneShot(Constant(0.25f, 100), c.scale);
        EXPECT_FLOAT_EQ(Mix(1)[0], c.level) << c.volume << " " << c.scale << " " << c.mute;
    }
    // Muted, the one-shot still runs its course.
    source->Advance(0.1);
    EXPECT_TRUE(source->voices().empty());
}

TEST_F(AudioSourceTest, PauseKeepsTheCursorAndStopRewinds) {
    source->SetClip(Constant(0.25f, 1000));
    source->Play();
    source->Advance(0.03);
    source->Pause();
    EXPECT_TRUE(source->isPaused());
    EXPECT_FLOAT_EQ(Mix(1)[0], 0.0f);
    source->Advance(0.5);  // a paused clip does not move

    source->UnPause();
    ASSERT_TRUE(source->isPlaying());
    ASSERT_EQ(source->voices().size(), 1u);
    // 30 ms were played before the pause; the 500 ms spent paused are not counted.
    EXPECT_DOUBLE_EQ(source->voices()[0].cursor, 30.0);

    source->Stop();
    source->UnPause();  // nothing to continue
    EXPECT_FALSE(source->isPlaying());
    source->Play();
    EXPECT_DOUBLE_EQ(source->voices()[0].cursor, 0.0);
}

TEST_F(AudioSourceTest, AtTheEndALoopWrapsAndAPlainClipStops) {
    for (const bool loop : {true, false}) {
        source->SetClip(Constant(0.25f, 100));
        source->SetLoop(loop);
        source->Play();
        // 250 samples through a clip of 100: a loop lands on 250 - 200 = 50, a plain clip is over.
        source->Advance(0.25);
        EXPECT_EQ(source->isPlaying(), loop) << loop;
        if (loop) {
            EXPECT_DOUBLE_EQ(source->voices()[0].cursor, 50.0);
            EXPECT_FLOAT_EQ(Mix(100)[99], 0.25f);  // mixing also wraps past the end
        }
    }
}

TEST_F(AudioSourceTest, MixerResamplesLinearly) {
    source->PlayOneShot(
        std::make_shared<const AudioClip>("ramp", kRate / 2, std::vector<float>{0.0f, 0.5f, 1.0f}));
    // The clip runs at half the output rate, so each frame moves half a sample: frame 1 falls
    // midway between 0.0 and 0.5. Past the last sample the level blends towards silence, giving
    // 0.5 in frame 5.
    const std::vector<float> out = Mix(8);
    const std::vector<float> expected = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 0.5f, 0.0f, 0.0f};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_FLOAT_EQ(out[i], expected[i]) << i;
    }
}

TEST_F(AudioSourceTest, TheSumIsClampedToFullScale) {
    for (int i = 0; i < 5; ++i) {
        source->PlayOneShot(Constant(0.5f, 10));
    }
    EXPECT_FLOAT_EQ(Mix(1)[0], 1.0f);
}

TEST_F(AudioSourceTest, ClipsWithoutSamplesPlayNothing) {
    // No clip, no samples and no sample rate are treated alike: no voice is made.
    const std::shared_ptr<const AudioClip> empties[] = {
        nullptr, Constant(0.25f, 0),
        std::make_shared<const AudioClip>("no rate", 0, std::vector<float>{0.25f})};
    for (const auto& clip : empties) {
        source->SetClip(clip);
        source->Play();
        source->PlayOneShot(clip);
        EXPECT_FALSE(source->isPlaying());
        EXPECT_TRUE(source->voices().empty());
    }
}

TEST_F(AudioSourceTest, AClipPlaysOnTimeBeforeItsSamplesAreMadeAndSilentlyUntilThen) {
    int syntheses = 0;
    // The length is given up front, so timing works while samples() is still null; the function
    // runs on the first Synthesize and its result is kept.
    const auto clip = std::make_shared<const AudioClip>("later", kRate, 100, [&syntheses] {
        ++syntheses;
        return std::vector<float>(100, 0.5f);
    });
    EXPECT_EQ(clip->samples(), nullptr);
    EXPECT_DOUBLE_EQ(clip->LengthSeconds(), 0.1);
    source->PlayOneShot(clip);
    source->Advance(0.04);
    ASSERT_EQ(source->voices().size(), 1u);
    EXPECT_FLOAT_EQ(Mix(1)[0], 0.0f) << "no samples yet: silence";

    EXPECT_EQ(clip->Synthesize().size(), 100u);
    clip->Synthesize();
    EXPECT_EQ(syntheses, 1);
    // The cursor is at 40, leaving 60 of the 100 samples to hear.
    const std::vector<float> out = Mix(70);
    EXPECT_FLOAT_EQ(out[0], 0.5f) << "heard from where it has got to";
    EXPECT_FLOAT_EQ(out[59], 0.5f);
    EXPECT_FLOAT_EQ(out[60], 0.0f);
    source->Advance(0.06);
    EXPECT_TRUE(source->voices().empty()) << "ended on time";
}

TEST_F(AudioSourceTest, AnInactiveSourceLeavesTheMixAndPlaysNothing) {
    AudioSource* other = GameObject::Create("other")->AddComponent<AudioSource>();
    EXPECT_EQ(AudioSource::Enabled(), (std::vector<AudioSource*>{source, other}));
    source->SetClip(Constant(0.25f, 1000));
    source->Play();

    source->gameObject().SetActive(false);
    EXPECT_EQ(AudioSource::Enabled(), (std::vector<AudioSource*>{other}));
    EXPECT_FALSE(source->isPlaying());
    source->Play();
    source->PlayOneShot(Constant(0.25f, 100));
    EXPECT_TRUE(source->voices().empty());

    source->gameObject().SetActive(true);
    // Destroying an object takes its source off the list, so the mixer is not handed a dead
    // pointer.
    GameObject::Destroy(&other->gameObject());
    EXPECT_EQ(AudioSource::Enabled(), (std::vector<AudioSource*>{source}));
}

}  // namespace
}  // namespace engine
