#pragma once

#include <memory>

#include "engine/audio/audio_clip.h"

namespace brimtol {

// The seven sounds of the game, all synthesised by our own code.
struct SoundBank {
    std::shared_ptr<engine::AudioClip> background;
    std::shared_ptr<engine::AudioClip> button;
    std::shared_ptr<engine::AudioClip> jump;
    std::shared_ptr<engine::AudioClip> normalBreakStack;
    std::shared_ptr<engine::AudioClip> immortalBreakStack;
    std::shared_ptr<engine::AudioClip> passedLevel;
    std::shared_ptr<engine::AudioClip> playerDied;

    // Synthesises a fresh bank (some tens of milliseconds of work).
    static SoundBank Synthesize();
    // The bank of the whole run, synthesised on the first call; scene setups share its clips,
    // so reloading a scene costs no synthesis. Treat its clips as read-only.
    static const SoundBank& Shared();
};

}  // namespace brimtol
