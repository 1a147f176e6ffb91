/*
 * Checks that sounds advance, loop and end when there is no audio device. The first two tests
 * drive a SilentAudioOutput by hand and look at the voices of a source. The last two depend on
 * state that lasts as long as the process, so they run in a child process and report through its
 * exit status.
 */
#include "engine/audio/audio_output.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "audio_world.h"
#include "content/sounds/sound_bank.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "records/preference_key.h"

namespace brimtol::test {
namespace {

// At 1000 samples a second one sample lasts a millisecond, so a step of 0.06 s moves a cursor by
// 60.
constexpr int kRate = 1000;

std::shared_ptr<const engine::AudioClip> Constant(int samples) {
    return std::make_shared<const engine::AudioClip>("constant", kRate,
                                                     std::vector<float>(samples, 0.5f));
}

TEST(SilentAudioOutputTest, AdvancesEverySourceByTheFrameStep) {
    AudioWorld world;
    world.Start("Services");
    auto* speaker = engine::GameObject::Create("speaker")->AddComponent<engine::AudioSource>();
    speaker->SetClip(Constant(300));
    speaker->SetLoop(true);
    speaker->Play();
    speaker->PlayOneShot(Constant(100));
    engine::SilentAudioOutput output;
    EXPECT_TRUE(output.IsSilent());

    output.Update(0.06);
    ASSERT_EQ(speaker->voices().size(), 2u);
    EXPECT_NEAR(speaker->voices()[1].cursor, 60.0, 1e-9);
    // Both voices have now had 310 ms. The looping clip of 300 samples wraps to 310 - 300 = 10,
    // while the one-shot of 100 samples is past its end and is removed.
    output.Update(0.25);
    ASSERT_EQ(speaker->voices().size(), 1u) << "the one-shot has ended";
    EXPECT_NEAR(speaker->voices()[0].cursor, 10.0, 1e-9) << "the loop has wrapped";
}

TEST(SilentAudioOutputTest, TheGamesBounceEndsWithoutADevice) {
    AudioWorld world({{PreferenceKey::MUSIC_PPK, 0}});
    world.Start("Ingame");
    engine::SilentAudioOutput output;
    const engine::AudioSource& effects = *AudioWorld::Sound().soundSource;
    // The predicate advances the output itself, by the same 1/60 s that AudioWorld uses as its
    // default step.
    const bool bounced = world.app().StepUntil(
        [&] {
            output.Update(1.0 / 60.0);
            return !effects.voices().empty();
        },
        120);
    ASSERT_TRUE(bounced) << "the ball never landed";
    EXPECT_EQ(effects.voices()[0].clip, SoundBank::Shared().jump);
    const double length = SoundBank::Shared().jump->LengthSeconds();
    // The game is not stepped here, so no further bounce can add a voice. Including the pass at
    // zero makes the total exceed the clip's length: 0.255 s takes 26 updates, or 0.26 s.
    for (double played = 0.0; played <= length; played += 0.01) {
        output.Update(0.01);
    }
    EXPECT_TRUE(effects.voices().empty());
}

// No device, no synthesis: the sounds play and end by their lengths alone.
TEST(SilentAudioOutputTest, AGamePlayedWithoutADeviceMakesNoSoundsSamples) {
    // A process of its own: the shared bank lives as long as the process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The checks happen in the child, so each failure sets its own bit: 1 for no bounce, 2 for an
    // effect still playing, 4 for music not playing, 8 for samples made. A status of 9 would mean
    // no bounce and samples made.
    EXPECT_EXIT(
        {
            AudioWorld world({{PreferenceKey::MUSIC_PPK, 1}});
            world.Start("Ingame");
            const engine::AudioSource& effects = *AudioWorld::Sound().soundSource;
            bool bounced = false;
            const engine::AudioSource& music = *AudioWorld::Sound().musicSource;
            world.app().StepUntil(
                [&] {
                    // Remembers the bounce after its voice is gone, so the stop condition can
                    // require that an effect has both started and ended.
                    bounced = bounced || !effects.voices().empty();
                    return bounced && effects.voices().empty() && music.isPlaying();
                },
                240);
            const SoundBank& bank = SoundBank::Shared();
            bool made = false;
            for (const auto& clip : {bank.background, bank.button, bank.jump, bank.normalBreakStack,
                                     bank.immortalBreakStack, bank.passedLevel, bank.playerDied}) {
                made = made || clip->samples() != nullptr;
            }
            // Which of them failed, in the status.
            std::exit((bounced ? 0 : 1) | (effects.voices().empty() ? 0 : 2) |
                      (music.isPlaying() ? 0 : 4) | (made ? 8 : 0));
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(OpenAudioOutputTest, WithoutADeviceItPlaysSilentlyAndSaysSoOnce) {
    // A process of its own: OpenAL Soft reads its backend list once per process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The variable is set before the output opens and names no real backend, so no device is
    // found. The pattern is anchored at both ends, so the message must be all that the child
    // writes to stderr; a second copy would fail the test.
    EXPECT_EXIT(
        {
            setenv("ALSOFT_DRIVERS", "brimtol-no-such-backend", 1);
            const bool silent = engine::OpenAudioOutput()->IsSilent();
            std::exit(silent ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "^brimtol: no audio device; playing silently\n$");
}

}  // namespace
}  // namespace brimtol::test
