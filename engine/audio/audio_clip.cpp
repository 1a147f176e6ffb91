#include "engine/audio/audio_clip.h"

namespace engine {

double AudioClip::LengthSeconds() const {
    if (sampleRate <= 0) {
        return 0.0;
    }
    return static_cast<double>(samples.size()) / static_cast<double>(sampleRate);
}

}  // namespace engine
