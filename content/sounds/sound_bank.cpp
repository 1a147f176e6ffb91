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
    for (const auto& clip : {background, button, jump, normalBreakStack, immortalBreakStack,
                             passedLevel, playerDied}) {
        clip->Synthesize();
    }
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
