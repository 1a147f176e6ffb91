/*
 * Holds a shared, read-only sound; default construction leaves it empty.
 */
#include "services/sound_clip.h"

#include <utility>

namespace brimtol {

SoundClip::SoundClip() = default;

SoundClip::SoundClip(std::shared_ptr<const engine::AudioClip> audioClip)
    : audioClip(std::move(audioClip)) {}

}  // namespace brimtol
