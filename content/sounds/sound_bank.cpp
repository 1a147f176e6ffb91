#include "content/sounds/sound_bank.h"

#include "content/sounds/music_loop.h"
#include "content/sounds/sound_effects.h"

namespace brimtol {

SoundBank SoundBank::Synthesize() {
    return SoundBank{
        .background = music_loop::Background(),
        .button = sound_effects::UiClick(),
        .jump = sound_effects::Bounce(),
        .normalBreakStack = sound_effects::RingShatter(),
        .immortalBreakStack = sound_effects::ImmortalSmash(),
        .passedLevel = sound_effects::CompletionJingle(),
        .playerDied = sound_effects::DeathBurst(),
    };
}

const SoundBank& SoundBank::Shared() {
    static const SoundBank bank = Synthesize();
    return bank;
}

}  // namespace brimtol
