/*
 * Plays effects and music on two audio sources and keeps their on/off switches in the preferences
 * store. Start creates missing switches and mutes the sources to match, and the toggles later
 * change switch and mute together. Music volume is moved by coroutines that take one step a frame,
 * started by PlayMusic and StopMusic.
 */
#include "services/sound_manager.h"

#include <algorithm>

#include "engine/core/time.h"
#include "engine/core/wiring.h"
#include "engine/platform/preferences.h"
#include "records/preference_key.h"

namespace brimtol {

namespace {
// The music's full level; the volume ramps run between silence and this.
constexpr float kMusicVolume = 0.3f;
constexpr int kOn = 1;
constexpr int kOff = 0;

engine::Preferences& Store() {
    return engine::Preferences::Current();
}

bool IsOff(const char* key) {
    return Store().GetInt(key, kOn) == kOff;
}

// Writes only a missing key, so a choice saved earlier survives.
void CreateIfAbsent(const char* key) {
    if (!Store().HasKey(key)) {
        Store().SetInt(key, kOn);
    }
}

// Flips the switch under `key`, saves it and mutes `source` when it is now off.
void Toggle(const char* key, engine::AudioSource& source) {
    // A stored 1 makes nowOff true, so 0 is saved and the source muted; a stored 0 does the
    // reverse.
    const bool nowOff = !IsOff(key);
    Store().SetInt(key, nowOff ? kOff : kOn);
    source.SetMute(nowOff);
}

// The clamp matters on a ramp's last step, where t / time may exceed 1 and would overshoot the
// target.
float Lerp(float a, float b, float f) {
    return a + (b - a) * std::clamp(f, 0.0f, 1.0f);
}
}  // namespace

bool SoundManager::IsSoundOff() const {
    return IsOff(PreferenceKey::SOUND_PPK);
}

bool SoundManager::IsMusicOff() const {
    return IsOff(PreferenceKey::MUSIC_PPK);
}

void SoundManager::CheckWiring(engine::Wiring& wiring) const {
    wiring.Require("soundSource", soundSource);
    wiring.Require("musicSource", musicSource);
}

void SoundManager::Start() {
    CreateIfAbsent(PreferenceKey::SOUND_PPK);
    CreateIfAbsent(PreferenceKey::MUSIC_PPK);
    soundSource->SetMute(IsSoundOff());
    musicSource->SetMute(IsMusicOff());
}

void SoundManager::PlayOneSound(const SoundClip& clip) {
    soundSource->PlayOneShot(clip.AudioClip());
}

void SoundManager::PlayMusic(const SoundClip& clip, float volumeUpTime) {
    if (IsMusicOff()) {
        return;
    }
    musicSource->SetClip(clip.AudioClip());
    musicSource->SetLoop(true);
    // Set before Play so that the music does not start at the volume left from earlier.
    musicSource->SetVolume(0.0f);
    musicSource->Play();
    StartCoroutine(CRVolumeUp(volumeUpTime));
}

void SoundManager::PauseMusic() {
    musicSource->Pause();
}

void SoundManager::ResumeMusic() {
    musicSource->UnPause();
}

void SoundManager::StopMusic(float volumeDownTime) {
    musicSource->Stop();
    StartCoroutine(CRVolumeDown(volumeDownTime));
}

void SoundManager::ToggleSound() {
    Toggle(PreferenceKey::SOUND_PPK, *soundSource);
}

void SoundManager::ToggleMusic() {
    Toggle(PreferenceKey::MUSIC_PPK, *musicSource);
}

// The test comes before the step, so the last step lands on t >= time: exactly full volume.
engine::Routine SoundManager::CRVolumeUp(float time) {
    float t = 0.0f;
    while (t < time) {
        // With time 0.05 and frames of 0.02, t goes 0.02, 0.04, 0.06 and the volume 0.12, 0.24,
        // 0.3.
        t += engine::Time::DeltaTime();
        musicSource->SetVolume(Lerp(0.0f, kMusicVolume, t / time));
        co_await engine::WaitFrame{};
    }
}

engine::Routine SoundManager::CRVolumeDown(float time) {
    float t = 0.0f;
    // Read once before the loop, because each step is measured from the starting volume and not
    // from the last one set.
    const float currentVolume = musicSource->volume();
    while (t < time) {
        t += engine::Time::DeltaTime();
        musicSource->SetVolume(Lerp(currentVolume, 0.0f, t / time));
        co_await engine::WaitFrame{};
    }
}

}  // namespace brimtol
