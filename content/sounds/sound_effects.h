#pragma once

#include <memory>

#include "engine/audio/audio_clip.h"

// The game's short sounds; each call makes a fresh clip of its length, whose samples are
// synthesised when asked for (AudioClip::Synthesize). Every one starts and ends in silence and
// peaks well below full scale, so overlaps stay clean.
namespace brimtol::sound_effects {

constexpr int kSampleRate = 44100;

// A soft, round bounce: the ball lands on a ring (heard several times a second).
std::shared_ptr<engine::AudioClip> Bounce();
// A crisp, glassy shatter: a ring breaks under the driving ball.
std::shared_ptr<engine::AudioClip> RingShatter();
// A heavier, deeper smash: a ring breaks under the immortal ball.
std::shared_ptr<engine::AudioClip> ImmortalSmash();
// A falling burst: the ball dies.
std::shared_ptr<engine::AudioClip> DeathBurst();
// A short rising chime: the level is completed.
std::shared_ptr<engine::AudioClip> CompletionJingle();
// A small, dry click: a button is pressed.
std::shared_ptr<engine::AudioClip> UiClick();

}  // namespace brimtol::sound_effects
