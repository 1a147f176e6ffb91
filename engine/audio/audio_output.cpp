/*
 * Steps the playback of each enabled source by the frame time, without producing sound.
 */
#include "engine/audio/audio_output.h"

#include "engine/audio/audio_source.h"

namespace engine {

AudioOutput::~AudioOutput() = default;

void SilentAudioOutput::Update(double dt) {
    for (AudioSource* source : AudioSource::Enabled()) {
        source->Advance(dt);
    }
}

}  // namespace engine
