#pragma once

#include <string>
#include <vector>

namespace engine {

// Sound data in memory: mono samples in -1..1 at `sampleRate` per second. Clips are shared
// read-only between sources (std::shared_ptr<const AudioClip>).
struct AudioClip {
    std::string name = {};
    int sampleRate = 44100;
    std::vector<float> samples = {};

    // The clip's duration; 0 for an empty clip or a sample rate that is not positive.
    double LengthSeconds() const;
};

}  // namespace engine
