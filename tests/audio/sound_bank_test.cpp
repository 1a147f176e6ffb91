#include "content/sounds/sound_bank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "audio_world.h"
#include "content/sounds/music_loop.h"

namespace brimtol::test {
namespace {

struct ClipCase {
    const char* name;
    std::shared_ptr<engine::AudioClip> SoundBank::*clip;
    double maxSeconds;
};

// Every sound of the bank, with the longest it may last (the music: at least its loop).
const ClipCase kClips[] = {
    {"background", &SoundBank::background, 60.0},
    {"button", &SoundBank::button, 0.1},
    {"jump", &SoundBank::jump, 0.3},
    {"normalBreakStack", &SoundBank::normalBreakStack, 0.6},
    {"immortalBreakStack", &SoundBank::immortalBreakStack, 0.8},
    {"passedLevel", &SoundBank::passedLevel, 1.6},
    {"playerDied", &SoundBank::playerDied, 1.2},
};

// The shared bank with its samples made.
const SoundBank& Synthesized() {
    const SoundBank& bank = SoundBank::Shared();
    bank.Synthesize();
    return bank;
}

TEST(SoundBankTest, EverySoundIsAudibleAndClearOfClipping) {
    const SoundBank& bank = Synthesized();
    for (const ClipCase& c : kClips) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<engine::AudioClip>& clip = bank.*c.clip;
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->name(), c.name);
        EXPECT_EQ(clip->sampleRate(), 44100);
        const std::vector<float>& samples = *clip->samples();
        ASSERT_FALSE(samples.empty());
        EXPECT_EQ(samples.size(), clip->length());
        EXPECT_LE(clip->LengthSeconds(), c.maxSeconds);
        EXPECT_TRUE(
            std::all_of(samples.begin(), samples.end(), [](float s) { return std::isfinite(s); }));
        const float peak = Peak(samples);
        EXPECT_GE(peak, 0.25f);
        EXPECT_LE(peak, 0.75f);
        EXPECT_GT(Rms(samples, 0, samples.size()), 0.02f);
    }
}

TEST(SoundBankTest, EveryEffectStartsAndEndsInSilence) {
    const SoundBank& bank = Synthesized();
    for (const ClipCase& c : kClips) {
        if (c.clip == &SoundBank::background) {
            continue;
        }
        SCOPED_TRACE(c.name);
        const std::vector<float>& s = *(bank.*c.clip)->samples();
        EXPECT_LT(std::fabs(s.front()), 1e-3f);
        EXPECT_LT(Peak(std::vector<float>(s.end() - 64, s.end())), 1e-3f);
    }
}

// A click is a jump far larger than the signal's neighbouring steps. Played looping, the step
// from the last sample to the first, and the change of slope there, must look like those in the
// 20 ms around the seam.
TEST(SoundBankTest, TheMusicLoopsForTwentySecondsWithoutAClickAtTheSeam) {
    const std::vector<float>& s = *Synthesized().background->samples();
    EXPECT_GE(SoundBank::Shared().background->LengthSeconds(), 20.0);
    EXPECT_DOUBLE_EQ(music_loop::kLengthSeconds, 20.0);
    const long n = static_cast<long>(s.size());
    const auto at = [&](long i) { return s[static_cast<std::size_t>((i % n + n) % n)]; };
    const auto step = [&](long i) { return at(i + 1) - at(i); };
    const auto bend = [&](long i) { return at(i + 1) - 2.0f * at(i) + at(i - 1); };
    double steps = 0.0;
    double bends = 0.0;
    int count = 0;
    for (long i = -441; i < 441; ++i) {
        if (i != -1 && i != 0) {
            steps += step(i) * step(i);
            bends += bend(i) * bend(i);
            ++count;
        }
    }
    const auto typicalStep = static_cast<float>(std::sqrt(steps / count));
    const auto typicalBend = static_cast<float>(std::sqrt(bends / count));
    EXPECT_LE(std::fabs(step(-1)), 3.0f * typicalStep);
    EXPECT_LE(std::fabs(bend(-1)), 3.0f * typicalBend);
    EXPECT_LE(std::fabs(bend(0)), 3.0f * typicalBend);
}

// The shared bank made on a thread of its own gives what a fresh one gives here.
TEST(SoundBankTest, SynthesisIsTheSameEveryTimeAndTheSharedBankIsMadeOnce) {
    SoundBank::SynthesizeSharedInBackground();
    const SoundBank fresh = SoundBank::Make();
    fresh.Synthesize();
    const SoundBank& shared = SoundBank::Shared();
    EXPECT_EQ(&SoundBank::Shared(), &shared);
    shared.Synthesize();
    for (const ClipCase& c : kClips) {
        EXPECT_EQ(*(fresh.*c.clip)->samples(), *(shared.*c.clip)->samples()) << c.name;
        EXPECT_NE(fresh.*c.clip, shared.*c.clip);
    }
}

}  // namespace
}  // namespace brimtol::test
