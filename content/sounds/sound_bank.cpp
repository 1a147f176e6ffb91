#include "content/sounds/sound_bank.h"

#include <future>
#include <system_error>

#include "content/sounds/music_loop.h"
#include "content/sounds/sound_effects.h"

namespace brimtol {

namespace {

std::future<void> StartSynthesis() {
    try {
        return std::async(std::launch::async, [] { SoundBank::Shared().Synthesize(); });
    } catch (const std::system_error&) {
        // No thread to be had (a platform without threads): the sounds are made now instead.
        SoundBank::Shared().Synthesize();
        return {};
    }
}

}  // namespace

SoundBank SoundBank::Make() {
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

void SoundBank::Synthesize() const {
    while (SynthesizeNextClip()) {
    }
}

bool SoundBank::SynthesizeNextClip() const {
    // The short effects first: they are played the soonest, the music loop only on a level.
    for (const auto& clip : {button, jump, normalBreakStack, playerDied, passedLevel,
                             immortalBreakStack, background}) {
        if (clip->samples() == nullptr) {
            clip->Synthesize();
            return true;
        }
    }
    return false;
}

const SoundBank& SoundBank::Shared() {
    static const SoundBank bank = Make();
    return bank;
}

void SoundBank::SynthesizeSharedInBackground() {
    // Its destructor, at exit, waits for a synthesis still under way.
    static const std::future<void> synthesis = StartSynthesis();
}

}  // namespace brimtol
