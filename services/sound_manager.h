#pragma once

#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "services/sound_clip.h"

namespace brimtol {

// Sound effects and looping background music on two sources, with the sound and music switches
// kept in the preferences store (engine::Preferences::Current(), which must be set). Both
// sources are wired by the scene setup.
class SoundManager : public engine::Component {
  public:
    // Plays every sound effect as an overlapping one-shot; muted while sound is off.
    engine::AudioSource* soundSource = nullptr;
    // Plays the music, looping; muted while music is off. Its volume is the ramps' to drive.
    engine::AudioSource* musicSource = nullptr;

    SoundClip background;
    SoundClip button;
    SoundClip jump;
    SoundClip normalBreakStack;
    SoundClip immortalBreakStack;
    SoundClip passedLevel;
    SoundClip playerDied;

    // Each reads the store: true only when the switch holds 0 (absent reads as on).
    bool IsSoundOff() const;
    bool IsMusicOff() const;

    // Plays the clip once over whatever plays; a muted sound source makes it silent.
    void PlayOneSound(const SoundClip& clip);
    // While music is on: plays the clip looping from its start at volume 0, then ramps up to
    // full volume over `volumeUpTime` seconds. While music is off: does nothing at all.
    void PlayMusic(const SoundClip& clip, float volumeUpTime);
    // Holds the music where it is; nothing else changes.
    void PauseMusic();
    // Continues paused music; stopped music stays stopped.
    void ResumeMusic();
    // Silences the music at once (the next play starts from the beginning), then ramps the
    // music volume down to 0 over `volumeDownTime` seconds.
    void StopMusic(float volumeDownTime);
    // Flip the switch, save it and mute or unmute the source; nothing starts or stops.
    void ToggleSound();
    void ToggleMusic();

    // Creates missing switches as on and mutes the sources to match the switches.
    void Start() override;
    void CheckWiring(engine::Wiring& wiring) const override;

  private:
    // Each runs to its end; a later ramp does not cancel an earlier one.
    engine::Routine CRVolumeUp(float time);
    engine::Routine CRVolumeDown(float time);
};

}  // namespace brimtol
