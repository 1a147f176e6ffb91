#pragma once

#include <vector>

#include "engine/audio/audio_source.h"

namespace engine {

// Sums the voices of audio sources into one mono buffer for the audio backend.
class AudioMixer {
  public:
    // Writes `frames` samples at `sampleRate` to `out`: every voice of every unmuted source from
    // its cursor on, scaled by its gain, resampled linearly, the sum clamped to -1..1. Reads the
    // sources only; the caller advances them by frames / sampleRate afterwards.
    static void Mix(const std::vector<AudioSource*>& sources, int sampleRate, float* out,
                    int frames);
};

}  // namespace engine
