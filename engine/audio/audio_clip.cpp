/*
 * Holds samples that are either given at construction or made on demand. Synthesize fills samples_
 * under a once-flag and then sets ready_, which samples() checks first, so a reader gets either
 * nullptr or the finished vector.
 */
#include "engine/audio/audio_clip.h"

#include <cassert>
#include <utility>

namespace engine {

// length_ is declared before samples_, so it takes the size before the vector is moved away.
AudioClip::AudioClip(std::string name, int sampleRate, std::vector<float> samples)
    : name_(std::move(name)),
      sampleRate_(sampleRate),
      length_(samples.size()),
      samples_(std::move(samples)),
      ready_(true) {}

AudioClip::AudioClip(std::string name, int sampleRate, std::size_t length, Synthesis synthesis)
    : name_(std::move(name)),
      sampleRate_(sampleRate),
      length_(length),
      synthesis_(std::move(synthesis)),
      ready_(false) {}

double AudioClip::LengthSeconds() const {
    if (sampleRate_ <= 0) {
        return 0.0;
    }
    return static_cast<double>(length_) / static_cast<double>(sampleRate_);
}

const std::vector<float>* AudioClip::samples() const {
    return ready_.load(std::memory_order_acquire) ? &samples_ : nullptr;
}

const std::vector<float>& AudioClip::Synthesize() const {
    std::call_once(synthesized_, [this] {
        // A clip built from samples has no synthesis, and calling an empty function would throw.
        if (ready_.load(std::memory_order_relaxed)) {
            return;
        }
        samples_ = synthesis_();
        assert(samples_.size() == length_ && "a synthesis must give the clip's length");
        // Frees whatever the synthesis captured.
        synthesis_ = nullptr;
        // Must come last: the release pairs with the acquire in samples().
        ready_.store(true, std::memory_order_release);
    });
    return samples_;
}

}  // namespace engine
