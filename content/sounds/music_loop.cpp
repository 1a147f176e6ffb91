#include "content/sounds/music_loop.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <memory>

#include "content/sounds/note_pitch.h"
#include "content/sounds/sample_track.h"
#include "engine/audio/envelope.h"
#include "engine/audio/noise_source.h"
#include "engine/audio/one_pole_filter.h"
#include "engine/audio/oscillator.h"
#include "engine/audio/sine_phasor.h"

namespace brimtol::music_loop {

namespace {

using engine::Envelope;
using engine::SinePhasor;

constexpr double kRate = kSampleRate;
constexpr double kBeat = 60.0 / kBeatsPerMinute;
constexpr double kBar = kBeatsPerBar * kBeat;
constexpr int kBarsPerChord = 2;

// I - vi - IV - V, each chord two bars; the last leads back into the first.
struct Chord {
    int bass;
    std::array<int, 4> pad;
    std::array<int, 5> arpeggio;
};
constexpr std::array<Chord, 4> kChords = {{
    {48, {55, 59, 62, 64}, {67, 72, 76, 79, 83}},  // Cmaj9
    {45, {55, 59, 60, 64}, {69, 72, 76, 79, 81}},  // Am9
    {41, {57, 60, 64, 67}, {69, 72, 77, 81, 84}},  // Fmaj9
    {43, {59, 62, 64, 67}, {71, 74, 79, 83, 86}},  // G6
}};
// Which arpeggio note each eighth of a chord's first and second bar plays.
constexpr std::array<std::array<int, 8>, kBarsPerChord> kArpeggioSteps = {{
    {0, 1, 2, 3, 4, 3, 2, 1},
    {0, 2, 1, 3, 2, 4, 3, 2},
}};

// Reads an envelope every 16 samples and draws straight lines between: the music holds
// hundreds of long notes, and an exponential per sample would dominate the synthesis.
class SteppedEnvelope {
  public:
    explicit SteppedEnvelope(const Envelope& envelope) : envelope_(envelope) {}

    // Whole blocks up to the first read at or past the end, so the last sample is exactly 0.
    std::size_t Samples() const {
        const auto blocks = static_cast<std::size_t>(std::ceil(envelope_.End() * kRate / kBlock));
        return (blocks + 1) * kBlock;
    }

    float Next() {
        if (left_ == 0) {
            ++block_;
            const float target = envelope_.At(static_cast<double>(block_ * kBlock) / kRate);
            step_ = (target - value_) / kBlock;
            left_ = kBlock;
        }
        const float current = value_;
        value_ += step_;
        --left_;
        return current;
    }

  private:
    static constexpr std::size_t kBlock = 16;
    const Envelope& envelope_;
    std::size_t block_ = 0;
    std::size_t left_ = 0;
    float value_ = 0.0f;
    float step_ = 0.0f;
};

// Soft pads: per note, two sines a few cents apart, breathing with a slow swell that fits a
// whole number of times into the loop. The pair is made as one sine times its slow beat
// (sin a + sin b = 2 sin((a+b)/2) cos((a-b)/2)); beat and swell change over seconds, so they
// are read every 16 samples and joined by straight lines. A chord's notes are made together,
// which lets the processor overlap their work.
void AddPads(SampleTrack& track) {
    const Envelope env{.attack = 0.5,
                       .decay = 1.5,
                       .sustain = 0.7,
                       .length = kBarsPerChord * kBar,
                       .release = 1.5};
    constexpr double kSwellsPerLoop = 4.0;
    constexpr double kDetune = 0.0025;
    constexpr std::size_t kBlock = 16;
    constexpr std::size_t kNotes = std::tuple_size_v<decltype(Chord::pad)>;
    for (std::size_t c = 0; c < kChords.size(); ++c) {
        const double start = static_cast<double>(c) * kBarsPerChord * kBar;
        std::array<double, kNotes> beatRate;
        std::array<double, kNotes> beatPhase;
        std::array<SinePhasor, kNotes> tones = {SinePhasor(0.0, kRate), SinePhasor(0.0, kRate),
                                                SinePhasor(0.0, kRate), SinePhasor(0.0, kRate)};
        for (std::size_t n = 0; n < kNotes; ++n) {
            const double f = NotePitch(kChords[c].pad[n]);
            beatRate[n] = f * kDetune;
            beatPhase[n] = 0.1 * kChords[c].pad[n];
            tones[n] = SinePhasor(f, kRate, beatPhase[n]);
        }
        // Each note's level: twice its beat, times the swell and the chord's envelope.
        const auto levels = [&](std::size_t i, std::array<float, kNotes>& out) {
            const double t = static_cast<double>(i) / kRate;
            const float swell = 1.0f + 0.08f * engine::Oscillator::Sine(
                                                   kSwellsPerLoop * (start + t) / kLengthSeconds);
            const float shared = 2.0f * 0.05f * swell * env.At(t);
            for (std::size_t n = 0; n < kNotes; ++n) {
                out[n] = shared * engine::Oscillator::Sine(beatRate[n] * t + beatPhase[n] + 0.25);
            }
        };
        std::array<float, kNotes> level{};
        std::array<float, kNotes> step{};
        std::array<float, kNotes> next{};
        levels(0, level);
        const auto samples = static_cast<std::size_t>(env.End() * kRate / kBlock + 1) * kBlock;
        track.Add(track.SampleAt(start), samples, [&](std::size_t i) {
            if (i % kBlock == 0) {
                levels(i + kBlock, next);
                for (std::size_t n = 0; n < kNotes; ++n) {
                    step[n] = (next[n] - level[n]) / kBlock;
                }
            }
            float sum = 0.0f;
            for (std::size_t n = 0; n < kNotes; ++n) {
                sum += level[n] * tones[n].Next();
                level[n] += step[n];
            }
            return sum;
        });
    }
}

// A round bass on beats 1 and 3: the root, and the fifth on the third beat of a chord's
// second bar.
void AddBass(SampleTrack& track) {
    const Envelope env{
        .attack = 0.008, .decay = 0.35, .sustain = 0.45, .length = 0.85, .release = 0.12};
    for (int bar = 0; bar < kBars; ++bar) {
        const Chord& chord = kChords[static_cast<std::size_t>(bar / kBarsPerChord)];
        for (int half = 0; half < 2; ++half) {
            const bool fifth = bar % kBarsPerChord == 1 && half == 1;
            const double f = NotePitch(chord.bass + (fifth ? 7 : 0));
            SinePhasor first(f, kRate);
            SinePhasor second(2.0 * f, kRate);
            SinePhasor third(3.0 * f, kRate);
            SteppedEnvelope gain(env);
            const double start = bar * kBar + half * 2.0 * kBeat;
            track.Add(track.SampleAt(start), gain.Samples(), [&](std::size_t) {
                const float tone = first.Next() + 0.3f * second.Next() + 0.1f * third.Next();
                return 0.26f * gain.Next() * tone;
            });
        }
    }
}

// sin(carrier + shift) for a shift of at most about one radian, from the carrier's sine and
// cosine: the short series keep phase modulation free of per-sample sine calls.
float PhaseShifted(const SinePhasor& carrier, float shift) {
    const float s2 = shift * shift;
    const float sinShift = shift * (1.0f - s2 / 6.0f * (1.0f - s2 / 20.0f));
    const float cosShift = 1.0f - s2 / 2.0f * (1.0f - s2 / 12.0f * (1.0f - s2 / 30.0f));
    return carrier.Sin() * cosShift + carrier.Cos() * sinShift;
}

// Eighth-note arpeggio in a soft FM tone (an electric-piano colour), downbeats a little
// louder.
void AddArpeggio(SampleTrack& track) {
    const Envelope env{.attack = 0.004, .decay = 0.28, .length = 0.45, .release = 0.2};
    const float brightnessFall = static_cast<float>(std::exp(-1.0 / (0.12 * kRate)));
    const double eighth = kBeat / 2.0;
    for (int bar = 0; bar < kBars; ++bar) {
        const Chord& chord = kChords[static_cast<std::size_t>(bar / kBarsPerChord)];
        const auto& steps = kArpeggioSteps[static_cast<std::size_t>(bar % kBarsPerChord)];
        for (std::size_t step = 0; step < steps.size(); ++step) {
            const double f = NotePitch(chord.arpeggio[static_cast<std::size_t>(steps[step])]);
            const float accent = step % 4 == 0 ? 1.0f : 0.78f;
            SinePhasor carrier(f, kRate);
            SinePhasor modulator(2.0 * f, kRate);
            SteppedEnvelope gain(env);
            const double start = bar * kBar + static_cast<double>(step) * eighth;
            // The modulator's depth dies away faster than the note: bright attack, mellow tail.
            float brightness = 1.0f;
            track.Add(track.SampleAt(start), gain.Samples(), [&](std::size_t) {
                const float depth = 0.88f * (0.15f + 0.85f * brightness);
                brightness *= brightnessFall;
                const float tone = PhaseShifted(carrier, depth * modulator.Next());
                carrier.Step();
                return 0.085f * accent * gain.Next() * tone;
            });
        }
    }
}

// A dotted-eighth echo of the arpeggio, three repeats fading out.
void AddEcho(SampleTrack& track, const SampleTrack& arpeggio) {
    const std::size_t delay = track.SampleAt(0.75 * kBeat);
    const float gains[] = {1.0f, 0.38f, 0.15f, 0.06f};
    for (std::size_t tap = 0; tap < 4; ++tap) {
        track.AddShifted(arpeggio, tap * delay, gains[tap]);
    }
}

// A barely-there shaker on the off-beats keeps the loop moving.
void AddShaker(SampleTrack& track) {
    const Envelope env{.attack = 0.001, .decay = 0.025, .length = 0.04, .release = 0.02};
    engine::NoiseSource noise(71);
    for (int eighth = 1; eighth < kBars * kBeatsPerBar * 2; eighth += 2) {
        engine::OnePoleFilter lowCut(kRate, 5000.0);
        engine::OnePoleFilter highCut(kRate, 11000.0);
        const std::size_t start = track.SampleAt(eighth * kBeat / 2.0);
        const std::size_t length = static_cast<std::size_t>(env.End() * kRate) + 1;
        track.Add(start, length, [&](std::size_t i) {
            const float hiss = highCut.Lowpass(lowCut.Highpass(noise.Next()));
            return 0.05f * env.At(static_cast<double>(i) / kRate) * hiss;
        });
    }
}

}  // namespace

std::shared_ptr<engine::AudioClip> Background() {
    return std::make_shared<engine::AudioClip>(
        "background", kSampleRate, SampleTrack::LengthOf(kSampleRate, kLengthSeconds), [] {
            SampleTrack track(kSampleRate, kLengthSeconds, true);
            AddPads(track);
            AddBass(track);
            SampleTrack arpeggio(kSampleRate, kLengthSeconds, true);
            AddArpeggio(arpeggio);
            AddEcho(track, arpeggio);
            AddShaker(track);
            // Loud enough to carry at the music's volume, well clear of clipping.
            track.ScaleToPeak(0.7f);
            return track.TakeSamples();
        });
}

}  // namespace brimtol::music_loop
