/*
 * Mixes voices into one mono buffer: Mix clears it, MixVoice adds each voice in turn, and the sum
 * is limited at the end. Cursors are read but not moved, so mixing again without advancing the
 * sources repeats the same sound.
 */
#include "engine/audio/audio_mixer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace engine {

namespace {
void MixVoice(const AudioSource::Voice& voice, int sampleRate, float* out, int frames) {
    // A clip whose samples are still being made sounds as silence meanwhile.
    const std::vector<float>* made = voice.clip->samples();
    if (made == nullptr || made->empty() || voice.gain <= 0.0f || voice.clip->sampleRate() <= 0) {
        return;
    }
    const std::vector<float>& samples = *made;
    const double length = static_cast<double>(samples.size());
    // Clip samples per output frame: a 22050 Hz clip on a 44100 Hz output moves by 0.5.
    const double step = static_cast<double>(voice.clip->sampleRate()) / sampleRate;
    double position = voice.cursor;
    for (int i = 0; i < frames; ++i, position += step) {
        // Checked before indexing, since the cursor or a step may land past the end.
        if (position >= length) {
            if (!voice.loop) {
                return;
            }
            position = std::fmod(position, length);
        }
        const auto index = static_cast<std::size_t>(position);
        const double fraction = position - static_cast<double>(index);
        // The sample after the last is the first again when looping, silence otherwise.
        const std::size_t nextIndex = index + 1;
        const float next =
            nextIndex < samples.size() ? samples[nextIndex] : (voice.loop ? samples[0] : 0.0f);
        // At position 2.25, between samples of 0.4 and 0.8, this gives 0.5.
        const double value = samples[index] + (next - samples[index]) * fraction;
        out[i] += voice.gain * static_cast<float>(value);
    }
}
}  // namespace

void AudioMixer::Mix(const std::vector<AudioSource*>& sources, int sampleRate, float* out,
                     int frames) {
    if (frames <= 0) {
        return;
    }
    std::fill(out, out + frames, 0.0f);
    // Tested after the fill, so a bad rate still leaves silence in the buffer.
    if (sampleRate <= 0) {
        return;
    }
    for (const AudioSource* source : sources) {
        if (source->mute()) {
            continue;
        }
        for (const AudioSource::Voice& voice : source->voices()) {
            MixVoice(voice, sampleRate, out, frames);
        }
    }
    // Clamping the finished sum lets opposite voices cancel first, whatever their order.
    for (int i = 0; i < frames; ++i) {
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
    }
}

}  // namespace engine
