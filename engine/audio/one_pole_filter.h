#pragma once

#include <cmath>

namespace engine {

// A one-pole filter (6 dB per octave) for shaping synthesised sound: Lowpass keeps what lies
// below the cutoff, Highpass what lies above it. The cutoff may change between samples.
class OnePoleFilter {
  public:
    OnePoleFilter(double sampleRate, double cutoffHz) : sampleRate_(sampleRate) {
        SetCutoff(cutoffHz);
    }

    void SetCutoff(double cutoffHz) {
        coefficient_ =
            static_cast<float>(1.0 - std::exp(-6.283185307179586 * cutoffHz / sampleRate_));
    }

    float Lowpass(float input) {
        state_ += coefficient_ * (input - state_);
        return state_;
    }
    float Highpass(float input) { return input - Lowpass(input); }

  private:
    double sampleRate_;
    float coefficient_ = 0.0f;
    float state_ = 0.0f;
};

}  // namespace engine
