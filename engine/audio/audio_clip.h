#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

// Sound data: mono samples in -1..1 at sampleRate() per second, shared read-only between sources
// (std::shared_ptr<const AudioClip>). Its length is fixed when it is made. A synthesised clip has
// no samples until Synthesize() makes them: sources play it and move through it all the same (so
// a game with no device never needs them), and until they exist it mixes as silence.
class AudioClip {
  public:
    // Makes the clip's samples: exactly its length of them.
    using Synthesis = std::function<std::vector<float>()>;

    // A clip of these samples.
    AudioClip(std::string name, int sampleRate, std::vector<float> samples);
    // A clip of `length` samples that `synthesis` makes on the first Synthesize().
    AudioClip(std::string name, int sampleRate, std::size_t length, Synthesis synthesis);
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    const std::string& name() const { return name_; }
    int sampleRate() const { return sampleRate_; }
    // In samples, whether they exist yet or not.
    std::size_t length() const { return length_; }
    // The clip's duration; 0 for an empty clip or a sample rate that is not positive.
    double LengthSeconds() const;

    // The samples, or nullptr while they are not made yet. Any thread may ask.
    const std::vector<float>* samples() const;
    // Makes the samples unless they exist, on the calling thread; a call while another thread
    // makes them waits for it. Any thread may call it.
    const std::vector<float>& Synthesize() const;

  private:
    std::string name_;
    int sampleRate_;
    std::size_t length_;
    // Made once, then only read: the samples are what the synthesis gives, whenever it runs.
    mutable Synthesis synthesis_;
    mutable std::vector<float> samples_;
    mutable std::once_flag synthesized_;
    mutable std::atomic<bool> ready_;
};

}  // namespace engine
