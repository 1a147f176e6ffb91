/*
 * Builds the short effects by mixing oscillators, filtered noise and envelopes into a SampleTrack.
 * A public function here just wraps its recipe, a lambda, in a clip through Synthesized; the
 * recipe runs later, when the clip is asked for its samples. AddVoice lays one voice over the
 * whole track and AddPartials adds delayed sines on top. Noise and filters carry state from one
 * sample to the next, so a recipe creates its own and steps them once per sample, in order.
 */
#include "content/sounds/sound_effects.h"

#include <cmath>
#include <cstddef>
#include <memory>

#include "content/sounds/note_pitch.h"
#include "content/sounds/sample_track.h"
#include "engine/audio/envelope.h"
#include "engine/audio/noise_source.h"
#include "engine/audio/one_pole_filter.h"
#include "engine/audio/oscillator.h"

namespace brimtol::sound_effects {

namespace {

using engine::Envelope;
using engine::NoiseSource;
using engine::OnePoleFilter;
using engine::Oscillator;

constexpr double kRate = kSampleRate;

double Seconds(std::size_t sample) {
    return static_cast<double>(sample) / kRate;
}

// A value that falls from `from` to `to` with time constant `tau`: pitch and cutoff sweeps.
double Glide(double t, double from, double to, double tau) {
    // With 560, 250 and tau 0.03 this gives 560 at t = 0, about 364 at t = 0.03 and then closes in
    // on 250 without reaching it. tau must not be 0.
    return to + (from - to) * std::exp(-t / tau);
}

// Adds `voice(t)` (t in seconds) for the whole track.
template <class Voice>
void AddVoice(SampleTrack& track, Voice&& voice) {
    track.Add(0, track.size(), [&](std::size_t i) { return voice(Seconds(i)); });
}

// A glassy partial: a sine that starts late by `delay` and dies away quickly.
struct Partial {
    double frequency;
    float gain;
    double delay;
    // A time constant in seconds; AddPartials also derives the envelope's length and release from
    // it.
    double decay;
};

template <std::size_t N>
void AddPartials(SampleTrack& track, const Partial (&partials)[N]) {
    for (const Partial& p : partials) {
        // A new oscillator for each partial, so none carries on from where the previous one
        // stopped.
        Oscillator tone(kRate);
        // After three time constants the level is down to about 5%, and one more fades it out. A
        // decay of 0.09 holds until 0.27 s and is silent at 0.36 s.
        const Envelope env{
            .attack = 0.001, .decay = p.decay, .length = 3.0 * p.decay, .release = p.decay};
        // The cast rounds down; the extra sample lets the tone run on to the envelope's silent
        // end.
        const auto samples = static_cast<std::size_t>(env.End() * kRate) + 1;
        track.Add(track.SampleAt(p.delay), samples, [&](std::size_t i) {
            return p.gain * env.At(Seconds(i)) * tone.Next(p.frequency);
        });
    }
}

// A clip of `seconds` whose samples `fill` writes, scaled to `peak`, when they are asked for.
template <class Fill>
std::shared_ptr<engine::AudioClip> Synthesized(const char* name, double seconds, float peak,
                                               Fill fill) {
    // The length is worked out now from the same rate and seconds that the track uses later,
    // because AudioClip asserts that the two agree. The lambda copies its captures, since it runs
    // after this function has returned.
    return std::make_shared<engine::AudioClip>(
        name, kSampleRate, SampleTrack::LengthOf(kSampleRate, seconds), [seconds, peak, fill] {
            SampleTrack track(kSampleRate, seconds, false);
            fill(track);
            track.ScaleToPeak(peak);
            return track.TakeSamples();
        });
}

}  // namespace

// A sliding tone with its octave, plus a noise tick at the moment of contact. The envelopes end by
// 0.23 s, inside the 0.24 s track, so nothing is cut off; keep that margin when changing either.
std::shared_ptr<engine::AudioClip> Bounce() {
    return Synthesized("jump", 0.24, 0.42f, [](SampleTrack& track) {
        Oscillator body(kRate);
        Oscillator overtone(kRate);
        NoiseSource noise(11);
        OnePoleFilter soften(kRate, 1800.0);
        // The pitch drops fast from a short "b" to a round low "oop".
        const Envelope bodyEnv{.attack = 0.0015, .decay = 0.055, .length = 0.16, .release = 0.07};
        // Over after 16 ms, so the noise colours the onset and leaves the tone bare.
        const Envelope contactEnv{
            .attack = 0.0005, .decay = 0.004, .length = 0.01, .release = 0.006};
        AddVoice(track, [&](double t) {
            const double f = Glide(t, 560.0, 250.0, 0.03);
            // Both oscillators follow the same f, which keeps the overtone an octave above while
            // the pitch slides.
            const float tone = body.Next(f) + 0.25f * overtone.Next(2.0 * f);
            // The weights set the balance between layers, not the loudness: Synthesized scales the
            // finished track to its peak.
            return bodyEnv.At(t) * tone + 0.3f * contactEnv.At(t) * soften.Lowpass(noise.Next());
        });
    });
}

// Band-limited noise and a low falling crack make the break, and the shards ring on after them.
// The noise is silent at 0.22 s, the longest shard at 0.36 s, within the 0.42 s track.
std::shared_ptr<engine::AudioClip> RingShatter() {
    return Synthesized("normalBreakStack", 0.42, 0.5f, [](SampleTrack& track) {
        NoiseSource noise(23);
        OnePoleFilter lowCut(kRate, 1500.0);
        OnePoleFilter highCut(kRate, 9000.0);
        Oscillator crack(kRate);
        const Envelope burstEnv{.attack = 0.001, .decay = 0.045, .length = 0.12, .release = 0.1};
        const Envelope crackEnv{.attack = 0.001, .decay = 0.025, .length = 0.06, .release = 0.03};
        AddVoice(track, [&](double t) {
            // Taking out what lies below 1500 Hz and then softening what lies above 9000 Hz leaves
            // a bright band of noise.
            const float burst = highCut.Lowpass(lowCut.Highpass(noise.Next()));
            const float body = crack.Next(Glide(t, 260.0, 140.0, 0.03));
            return 0.8f * burstEnv.At(t) * burst + 0.45f * crackEnv.At(t) * body;
        });
        // Inharmonic, staggered partials make it ring like glass rather than hiss.
        const Partial shards[] = {{2350.0, 0.30f, 0.000, 0.090},
                                  {3410.0, 0.26f, 0.012, 0.070},
                                  {4790.0, 0.20f, 0.022, 0.060},
                                  {6120.0, 0.14f, 0.031, 0.050}};
        AddPartials(track, shards);
    });
}

// Layers a falling thump, a darkening rumble and a distorted crunch, with two lower and longer
// shards than RingShatter's. The last layers end at 0.5 s of the 0.62 s track.
std::shared_ptr<engine::AudioClip> ImmortalSmash() {
    return Synthesized("immortalBreakStack", 0.62, 0.65f, [](SampleTrack& track) {
        Oscillator thump(kRate);
        NoiseSource noise(37);
        OnePoleFilter rumbleFilter(kRate, 2400.0);
        OnePoleFilter crunchLow(kRate, 700.0);
        OnePoleFilter crunchHigh(kRate, 3000.0);
        const Envelope thumpEnv{.attack = 0.002, .decay = 0.13, .length = 0.35, .release = 0.15};
        const Envelope rumbleEnv{.attack = 0.001, .decay = 0.12, .length = 0.3, .release = 0.2};
        const Envelope crunchEnv{.attack = 0.001, .decay = 0.06, .length = 0.15, .release = 0.08};
        AddVoice(track, [&](double t) {
            // Drawn once per sample and shared, so rumble and crunch are two filterings of the
            // same noise.
            const float white = noise.Next();
            // Set before the filter runs, so this sample already uses the new cutoff: about 1009
            // Hz at t = 0.15. The filter's state is kept, so the sweep does not restart it.
            rumbleFilter.SetCutoff(Glide(t, 2400.0, 200.0, 0.15));
            const float rumble = rumbleFilter.Lowpass(white);
            // Soft clipping gives the mid band its grit.
            const float crunch = std::tanh(3.0f * crunchHigh.Lowpass(crunchLow.Highpass(white)));
            // The thump's pitch falls from 158 Hz to about 88 Hz in the first 0.05 s, which gives
            // the blow its weight.
            return 0.9f * thumpEnv.At(t) * thump.Next(Glide(t, 158.0, 48.0, 0.05)) +
                   0.7f * rumbleEnv.At(t) * rumble + 0.35f * crunchEnv.At(t) * crunch;
        });
        const Partial shards[] = {{1650.0, 0.20f, 0.004, 0.120}, {2480.0, 0.16f, 0.015, 0.100}};
        AddPartials(track, shards);
    });
}

// Three layers: a falling modulated tone, a noise blast that darkens as it fades, and a steady low
// tone beneath. The longer two end at 0.85 s, within the 0.92 s track.
std::shared_ptr<engine::AudioClip> DeathBurst() {
    return Synthesized("playerDied", 0.92, 0.6f, [](SampleTrack& track) {
        Oscillator carrier(kRate);
        Oscillator modulator(kRate);
        Oscillator sub(kRate);
        NoiseSource noise(41);
        OnePoleFilter blastFilter(kRate, 5000.0);
        const Envelope wompEnv{.attack = 0.003, .decay = 0.25, .length = 0.55, .release = 0.3};
        const Envelope blastEnv{.attack = 0.001, .decay = 0.18, .length = 0.5, .release = 0.35};
        const Envelope subEnv{.attack = 0.002, .decay = 0.15, .length = 0.3, .release = 0.2};
        AddVoice(track, [&](double t) {
            // A falling FM tone whose brightness fades with it.
            const double f = Glide(t, 520.0, 90.0, 0.16);
            // The modulation depth starts at 0.25 and is about 0.09 after 0.3 s.
            const double index = 0.25 * std::exp(-t / 0.3);
            // The modulator is tied to 1.5 times f, so the character of the tone holds while its
            // pitch falls.
            const float womp = carrier.Next(f, index * modulator.Next(1.5 * f));
            blastFilter.SetCutoff(Glide(t, 5000.0, 250.0, 0.12));
            const float blast = blastFilter.Lowpass(noise.Next());
            // The 55 Hz tone does not glide; it keeps a floor under the falling pitch and is gone
            // by 0.5 s.
            return 0.55f * wompEnv.At(t) * womp + 0.8f * blastEnv.At(t) * blast +
                   0.5f * subEnv.At(t) * sub.Next(55.0);
        });
    });
}

// Four bell notes start 0.1 s apart and overlap: an early one lasts 0.6 s, so the first still
// sounds when the last enters at 0.3 s. The last rings for 1 s and ends at 1.3 s, just inside the
// 1.35 s track. Moving or lengthening it means lengthening the track too.
std::shared_ptr<engine::AudioClip> CompletionJingle() {
    return Synthesized("passedLevel", 1.35, 0.5f, [](SampleTrack& track) {
        struct Note {
            int pitch;
            double start;
            bool last;
        };
        const Note notes[] = {
            {72, 0.0, false}, {76, 0.1, false}, {79, 0.2, false}, {84, 0.3, true}};
        for (const Note& note : notes) {
            const double f = NotePitch(note.pitch);
            // Made anew for each note, because the notes overlap and each has to start from its
            // own beginning.
            Oscillator carrier(kRate);
            Oscillator modulator(kRate);
            Oscillator shimmer(kRate);
            const Envelope env{.attack = 0.003,
                               .decay = note.last ? 0.6 : 0.3,
                               .length = note.last ? 0.75 : 0.35,
                               .release = 0.25};
            // The octave shimmer sounds on the closing note alone, to set it apart.
            const float shimmerGain = note.last ? 0.25f : 0.0f;
            const auto samples = static_cast<std::size_t>(env.End() * kRate) + 1;
            track.Add(track.SampleAt(note.start), samples, [&](std::size_t i) {
                // Time since this note's start, not the track's, so envelope and modulation begin
                // afresh with each note.
                const double t = Seconds(i);
                // A bell: the modulator's depth dies faster than the tone, leaving a pure ring.
                const double index = 0.2 * std::exp(-t / 0.08);
                // At t = 0.08 the depth has dropped from 0.2 to about 0.07, while an early note's
                // envelope is still at about 77%.
                const float bell = carrier.Next(f, index * modulator.Next(2.0 * f));
                return 0.3f * env.At(t) * (bell + shimmerGain * shimmer.Next(2.0 * f));
            });
        }
    });
}

// Two fixed tones an octave apart under a noise tick of 6 ms. With no glide and the tones over at
// 0.04 s, it stays a click rather than a note.
std::shared_ptr<engine::AudioClip> UiClick() {
    return Synthesized("button", 0.05, 0.3f, [](SampleTrack& track) {
        Oscillator tone(kRate);
        Oscillator overtone(kRate);
        NoiseSource noise(53);
        OnePoleFilter tickFilter(kRate, 3000.0);
        const Envelope toneEnv{.attack = 0.0008, .decay = 0.007, .length = 0.03, .release = 0.01};
        const Envelope tickEnv{
            .attack = 0.0003, .decay = 0.0015, .length = 0.004, .release = 0.002};
        AddVoice(track, [&](double t) {
            const float body = tone.Next(1500.0) + 0.4f * overtone.Next(3000.0);
            // The highpass keeps the thin upper part of the noise, where Bounce's lowpass keeps
            // the dull part.
            return toneEnv.At(t) * body + 0.4f * tickEnv.At(t) * tickFilter.Highpass(noise.Next());
        });
    });
}

}  // namespace brimtol::sound_effects
