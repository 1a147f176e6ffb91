/*
 * Sizes the sample buffer, turns times into sample positions, mixes one track into another and
 * levels the result. Voices go in first, ScaleToPeak then works on their sum, and TakeSamples
 * comes last because it empties the track.
 */
#include "content/sounds/sample_track.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace brimtol {

SampleTrack::SampleTrack(int sampleRate, double seconds, bool loops)
    : sampleRate_(sampleRate), loops_(loops), samples_(LengthOf(sampleRate, seconds), 0.0f) {}

std::size_t SampleTrack::LengthOf(int sampleRate, double seconds) {
    // Negative times count as zero, which keeps the cast to an unsigned type valid.
    return static_cast<std::size_t>(std::lround(std::max(seconds, 0.0) * sampleRate));
}

std::size_t SampleTrack::SampleAt(double seconds) const {
    return static_cast<std::size_t>(std::lround(std::max(seconds, 0.0) * sampleRate_));
}

void SampleTrack::AddShifted(const SampleTrack& other, std::size_t delay, float gain) {
    const std::vector<float>& source = other.samples_;
    Add(delay, source.size(), [&](std::size_t i) { return gain * source[i]; });
}

float SampleTrack::Peak() const {
    float peak = 0.0f;
    for (const float sample : samples_) {
        peak = std::max(peak, std::fabs(sample));
    }
    return peak;
}

void SampleTrack::ScaleToPeak(float peak) {
    const float current = Peak();
    // A silent or empty track has a peak of 0, and dividing by it would spoil the gain.
    if (current <= 0.0f) {
        return;
    }
    const float gain = peak / current;
    for (float& sample : samples_) {
        sample *= gain;
    }
}

std::vector<float> SampleTrack::TakeSamples() {
    std::vector<float> samples = std::move(samples_);
    // A moved-from vector has no guaranteed contents; clearing it makes size() 0.
    samples_.clear();
    return samples;
}

}  // namespace brimtol
