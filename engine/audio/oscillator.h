#pragma once

namespace engine {

// A sine oscillator for synthesising sounds in code: a phase in cycles that each sample moves
// on by frequency / sampleRate, so the frequency may change every sample (glides, FM) without
// a jump in the wave.
class Oscillator {
  public:
    explicit Oscillator(double sampleRate, double startPhase = 0.0)
        : cyclesPerHz_(1.0 / sampleRate), phase_(startPhase) {}

    // sin(2π · cycles), within 4e-6 of std::sin and a few times faster.
    static float Sine(double cycles) {
        // Folds the phase onto a quarter wave, where a short odd series is accurate.
        float x = static_cast<float>(cycles - Floor(cycles));
        if (x > 0.75f) {
            x -= 1.0f;
        } else if (x > 0.25f) {
            x = 0.5f - x;
        }
        const float z = 6.28318531f * x;
        const float z2 = z * z;
        return z * (1.0f +
                    z2 * (-1.0f / 6.0f +
                          z2 * (1.0f / 120.0f + z2 * (-1.0f / 5040.0f + z2 * (1.0f / 362880.0f)))));
    }

    // The current sample, then one step on at `frequency` Hz. `phaseOffset` (cycles) shifts
    // only this sample's reading: the modulator's output in FM.
    float Next(double frequency, double phaseOffset = 0.0) {
        const float value = Sine(phase_ + phaseOffset);
        phase_ += frequency * cyclesPerHz_;
        phase_ -= Floor(phase_);
        return value;
    }

    double phase() const { return phase_; }

  private:
    // std::floor is a library call on the baseline x86-64 target; phases stay far inside the
    // range of a long.
    static double Floor(double value) {
        const auto whole = static_cast<double>(static_cast<long>(value));
        return whole > value ? whole - 1.0 : whole;
    }

    double cyclesPerHz_;
    double phase_;
};

}  // namespace engine
