#pragma once

#include <cmath>

namespace engine {

// A sine of fixed frequency made by turning a unit vector a fixed angle each sample: two
// multiplies per sample, for the long steady tones of synthesised music. Kept in double, so a
// tone of minutes neither drifts in pitch nor in level.
class SinePhasor {
  public:
    SinePhasor(double frequency, double sampleRate, double startPhaseCycles = 0.0) {
        const double step = 6.283185307179586 * frequency / sampleRate;
        const double start = 6.283185307179586 * startPhaseCycles;
        stepCos_ = std::cos(step);
        stepSin_ = std::sin(step);
        cos_ = std::cos(start);
        sin_ = std::sin(start);
    }

    // The current sample, then one step on.
    float Next() {
        const float value = Sin();
        Step();
        return value;
    }

    // The current phase's sine and cosine (the cosine serves phase modulation).
    float Sin() const { return static_cast<float>(sin_); }
    float Cos() const { return static_cast<float>(cos_); }
    void Step() {
        const double nextSin = sin_ * stepCos_ + cos_ * stepSin_;
        cos_ = cos_ * stepCos_ - sin_ * stepSin_;
        sin_ = nextSin;
    }

  private:
    double stepCos_;
    double stepSin_;
    double cos_;
    double sin_;
};

}  // namespace engine
