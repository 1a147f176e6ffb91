#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace brimtol {

// A mono buffer that a synthesised sound is written into, voice by voice, before it becomes a
// clip's samples. A looping track wraps whatever runs past its end round to its start, so its loop
// seam sounds like any other moment of it.
class SampleTrack {
  public:
    SampleTrack(int sampleRate, double seconds, bool loops);

    // How many samples a track of `seconds` holds.
    static std::size_t LengthOf(int sampleRate, double seconds);

    int sampleRate() const { return sampleRate_; }
    std::size_t size() const { return samples_.size(); }
    // The sample nearest to `seconds` from the start.
    std::size_t SampleAt(double seconds) const;

    // Adds voice(i) for i = 0 .. count-1 from sample `start` on. A looping track wraps round;
    // a one-shot track drops what falls past its end.
    template <class Voice>
    void Add(std::size_t start, std::size_t count, Voice&& voice);
    // Adds `other` (of the same rate and length) scaled by `gain`, shifted by `delay` samples.
    void AddShifted(const SampleTrack& other, std::size_t delay, float gain);

    // The largest magnitude of any sample.
    float Peak() const;
    // Scales every sample so the peak is `peak`; a silent track stays silent.
    void ScaleToPeak(float peak);
    // The samples; the track is left empty.
    std::vector<float> TakeSamples();

  private:
    int sampleRate_;
    bool loops_;
    std::vector<float> samples_;
};

template <class Voice>
void SampleTrack::Add(std::size_t start, std::size_t count, Voice&& voice) {
    const std::size_t length = samples_.size();
    if (length == 0) {
        return;
    }
    if (!loops_) {
        const std::size_t end = start < length ? std::min(length, start + count) : start;
        for (std::size_t index = start; index < end; ++index) {
            samples_[index] += voice(index - start);
        }
        return;
    }
    std::size_t index = start % length;
    for (std::size_t i = 0; i < count; ++i) {
        samples_[index] += voice(i);
        if (++index == length) {
            index = 0;
        }
    }
}

}  // namespace brimtol
