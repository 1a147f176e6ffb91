#pragma once

#include <memory>

#include "engine/audio/audio_clip.h"

namespace brimtol {

// The seven sounds of the game, all synthesised by our own code. Every clip knows its length at
// once; its samples are made only when asked for, so a game that hears nothing never makes them.
struct SoundBank {
    std::shared_ptr<engine::AudioClip> background;
    std::shared_ptr<engine::AudioClip> button;
    std::shared_ptr<engine::AudioClip> jump;
    std::shared_ptr<engine::AudioClip> normalBreakStack;
    std::shared_ptr<engine::AudioClip> immortalBreakStack;
    std::shared_ptr<engine::AudioClip> passedLevel;
    std::shared_ptr<engine::AudioClip> playerDied;

    // A fresh bank; none of its clips has its samples yet.
    static SoundBank Make();
    // Makes every clip's samples now, on this thread (some tens of milliseconds of work); a clip
    // already made costs nothing, one being made on another thread is waited for.
    void Synthesize() const;
    // Makes the samples of the first clip that has none yet and says whether one was made; for a
    // platform without threads, which spreads the work over frames, one clip a frame.
    bool SynthesizeNextClip() const;

    // The bank of the whole run, made on the first call; scene setups share its clips, so
    // reloading a scene makes nothing again. Treat its clips as read-only.
    static const SoundBank& Shared();
    // Starts making the shared bank's samples on a thread of their own and returns at once;
    // later calls do nothing. For an output that is heard: neither the start nor any frame waits
    // for the sounds, which are ready long before the first is played (until then a sound plays
    // silently). A program that ends sooner waits for them as it exits.
    static void SynthesizeSharedInBackground();
};

}  // namespace brimtol
