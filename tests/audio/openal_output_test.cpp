// The OpenAL output played through OpenAL Soft's wave backend: what the game plays is read back
// from the file the backend writes; heap allocations are counted to show that a steady frame of
// the output allocates nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "audio_world.h"
#include "content/sounds/sound_bank.h"
#include "engine/audio/audio_output.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/diagnostics/heap_allocation_count.h"
#include "records/preference_key.h"
#include "services/sound_clip.h"
#include "wave_capture.h"

namespace brimtol::test {
namespace {

constexpr int kRate = WaveCapture::kSampleRate;

std::size_t At(double seconds) {
    return static_cast<std::size_t>(seconds * kRate);
}

// A steady 440 Hz sine at full scale, a whole number of cycles long so it loops cleanly.
std::shared_ptr<const engine::AudioClip> Tone() {
    std::vector<float> samples(kRate);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<float>(std::sin(2.0 * 3.141592653589793 * 440.0 * i / kRate));
    }
    return std::make_shared<const engine::AudioClip>("tone", kRate, std::move(samples));
}

// Loudness every 40 ms.
std::vector<float> Envelope(const std::vector<float>& samples) {
    std::vector<float> levels;
    for (std::size_t at = 0; at + At(0.04) <= samples.size(); at += At(0.04)) {
        levels.push_back(Rms(samples, at, at + At(0.04)));
    }
    return levels;
}

// The recording without its stretches of silence: a frame the machine held up for longer than
// the output's queue leaves a gap in the sound, which is no part of what a test looks at.
std::vector<float> WithoutGaps(const std::vector<float>& samples) {
    constexpr std::size_t kShortestGap = 64;
    std::vector<float> sound;
    std::size_t quietFrom = 0;
    for (std::size_t i = 0; i <= samples.size(); ++i) {
        if (i < samples.size() && std::fabs(samples[i]) < 2e-3f) {
            continue;
        }
        if (i - quietFrom < kShortestGap) {
            sound.insert(sound.end(), samples.begin() + static_cast<long>(quietFrom),
                         samples.begin() + static_cast<long>(i));
        }
        if (i < samples.size()) {
            sound.push_back(samples[i]);
        }
        quietFrom = i + 1;
    }
    return sound;
}

class OpenAlOutputTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { WaveCapture::Configure(); }

    // Opens the device, hands it to `play`, closes it and reads back what it wrote.
    static std::vector<float> Record(const std::function<void(engine::AudioOutput&)>& play) {
        std::unique_ptr<engine::AudioOutput> output = engine::OpenAudioOutput();
        EXPECT_FALSE(output->IsSilent()) << "the wave backend did not open";
        play(*output);
        output.reset();
        return WaveCapture::Read();
    }
};

TEST_F(OpenAlOutputTest, ABounceInTheGameIsHeardUnlessTheSoundSwitchIsOff) {
    for (const int soundSwitch : {1, 0}) {
        SCOPED_TRACE(soundSwitch);
        AudioWorld world({{PreferenceKey::SOUND_PPK, soundSwitch}, {PreferenceKey::MUSIC_PPK, 0}});
        world.Start("Ingame");
        SoundBank::Shared().Synthesize();
        const auto jump = SoundBank::Shared().jump;
        bool bounced = false;
        const std::vector<float> recording = Record([&](engine::AudioOutput& output) {
            world.RunRealTime(output, 1.5, [&] {
                for (const auto& voice : AudioWorld::Sound().soundSource->voices()) {
                    bounced = bounced || voice.clip == jump;
                }
            });
        });
        ASSERT_TRUE(bounced) << "the ball never landed";
        ASSERT_GT(recording.size(), At(1.0));
        if (soundSwitch == 1) {
            EXPECT_GT(Peak(recording), 0.1f);
        } else {
            EXPECT_LT(Peak(recording), 1e-3f);
        }
    }
}

TEST_F(OpenAlOutputTest, MusicRisesFromSilenceOverItsVolumeRamp) {
    AudioWorld world;
    world.Start("Services");
    constexpr double kRamp = 1.0;
    const std::vector<float> levels = Envelope(WithoutGaps(Record([&](engine::AudioOutput& output) {
        AudioWorld::Sound().PlayMusic(SoundClip(Tone()), static_cast<float>(kRamp));
        world.RunRealTime(output, kRamp + 0.6);
    })));
    ASSERT_GT(levels.size(), 30u);

    // Full level: the music's 0.3 of a full-scale sine.
    const float full = *std::max_element(levels.end() - 5, levels.end());
    EXPECT_NEAR(full, 0.3f / std::sqrt(2.0f), 0.05f);
    const auto first = std::find_if(levels.begin(), levels.end(),
                                    [&](float level) { return level > 0.05f * full; });
    const auto nearlyFull =
        std::find_if(first, levels.end(), [&](float level) { return level > 0.9f * full; });
    ASSERT_NE(nearlyFull, levels.end());
    // A ramp, not a step: it rises window by window over most of the ramp time.
    const double riseSeconds = 0.04 * static_cast<double>(nearlyFull - first);
    EXPECT_GT(riseSeconds, 0.4 * kRamp);
    EXPECT_LT(riseSeconds, 2.0 * kRamp);
    for (auto level = first; level + 1 < nearlyFull; ++level) {
        EXPECT_GE(level[1], level[0] - 0.03f * full) << "window " << level - levels.begin();
    }
}

TEST_F(OpenAlOutputTest, AnOutputStarvedByALongFramePlaysOnAfterIt) {
    AudioWorld world;
    world.Start("Services");
    auto* speaker = engine::GameObject::Create("speaker")->AddComponent<engine::AudioSource>();
    speaker->SetClip(Tone());
    speaker->SetLoop(true);
    speaker->SetVolume(0.5f);
    speaker->Play();
    const std::vector<float> recording = Record([&](engine::AudioOutput& output) {
        world.RunRealTime(output, 0.3);
        // Far longer than the queue: the device plays it dry and stops.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        world.RunRealTime(output, 0.4);
    });
    const std::vector<float> levels = Envelope(recording);
    ASSERT_GT(levels.size(), 10u);
    const float playing = 0.5f / std::sqrt(2.0f);
    const auto gap = std::find_if(levels.begin() + 3, levels.end(),
                                  [&](float level) { return level < 0.1f * playing; });
    ASSERT_NE(gap, levels.end()) << "the long frame left no gap";
    EXPECT_GT(*std::max_element(levels.end() - 5, levels.end()), 0.8f * playing)
        << "silent after the long frame";
}

TEST_F(OpenAlOutputTest, SteadyFramesAllocateNothing) {
    AudioWorld world;
    world.Start("Services");
    SoundManager& sound = AudioWorld::Sound();
    std::unique_ptr<engine::AudioOutput> output = engine::OpenAudioOutput();
    ASSERT_FALSE(output->IsSilent());
    sound.PlayMusic(SoundClip(Tone()), 0.2f);
    world.RunRealTime(*output, 0.3);
    sound.PlayOneSound(sound.jump);
    sound.PlayOneSound(sound.normalBreakStack);
    std::size_t during = 0;
    for (int frame = 0; frame < 30; ++frame) {
        std::this_thread::sleep_for(std::chrono::microseconds(16667));
        const std::size_t before = engine::HeapAllocationCount();
        output->Update(1.0 / 60.0);
        during += engine::HeapAllocationCount() - before;
    }
    EXPECT_EQ(during, 0u);
    EXPECT_TRUE(sound.soundSource->voices().empty()) << "the one-shots played to their end";
}

}  // namespace
}  // namespace brimtol::test
