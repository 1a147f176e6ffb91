#pragma once

#include <memory>

#include "engine/audio/audio_clip.h"

// The background music: a gentle loop of pad chords, a soft bass and an echoing arpeggio,
// synthesised by our own code.
namespace brimtol::music_loop {

constexpr int kSampleRate = 44100;
constexpr double kBeatsPerMinute = 96.0;
constexpr int kBars = 8;
constexpr int kBeatsPerBar = 4;
// 8 bars of 4 beats at 96 beats a minute: exactly 20 s.
constexpr double kLengthSeconds = kBars * kBeatsPerBar * 60.0 / kBeatsPerMinute;

// A fresh clip of the loop, kLengthSeconds long, whose samples are made when asked for
// (AudioClip::Synthesize). Played looping, its last sample runs on into its first as smoothly as
// any two neighbours: every note that rings past the end is wrapped round to the start.
std::shared_ptr<engine::AudioClip> Background();

}  // namespace brimtol::music_loop
