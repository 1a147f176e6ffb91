#pragma once

#include <memory>

#include "engine/audio/audio_clip.h"

namespace brimtol {

// One sound of the game as the scene setup hands it over; an empty record plays nothing.
class SoundClip {
  public:
    SoundClip();
    explicit SoundClip(std::shared_ptr<const engine::AudioClip> audioClip);

    // The sound data, or nullptr when none was set.
    std::shared_ptr<const engine::AudioClip> AudioClip() const { return audioClip; }

  private:
    std::shared_ptr<const engine::AudioClip> audioClip;
};

}  // namespace brimtol
