/*
 * Keeps the playback state of a main clip and its one-shots, and derives from it the voices_ list
 * that the mixer reads. Whatever changes the state, loop or volume ends in RebuildVoices, so the
 * list stays in step. OnEnable and OnDisable keep the source in the current GameContext's list,
 * which the outputs walk to call Advance.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/game_context.h"
#include "engine/core/game_object.h"

namespace engine {

namespace {

std::vector<AudioSource*>& EnabledList() {
    return engine::GameContext::Current().Components<AudioSource>();
}

// By its length: a clip plays (and ends) on time whether its samples exist yet or not.
bool HasAudio(const std::shared_ptr<const AudioClip>& clip) {
    return clip != nullptr && clip->length() > 0 && clip->sampleRate() > 0;
}

double SampleCount(const AudioClip& clip) {
    return static_cast<double>(clip.length());
}

// Does nothing for a source that is not listed, so OnDisable and the destructor may both call it.
void Unregister(AudioSource* source) {
    auto& sources = EnabledList();
    sources.erase(std::remove(sources.begin(), sources.end(), source), sources.end());
}
}  // namespace

AudioSource::AudioSource() {
    oneShots_.reserve(kMaxOneShots);
    // One more than the one-shots, for the main clip: 17 voices at most, so RebuildVoices never
    // has to allocate.
    voices_.reserve(kMaxOneShots + 1);
}

AudioSource::~AudioSource() {
    Unregister(this);
}

// The live list, not a copy: enabling, disabling or destroying a source while walking it upsets
// the walk.
const std::vector<AudioSource*>& AudioSource::Enabled() {
    return EnabledList();
}

void AudioSource::SetClip(std::shared_ptr<const AudioClip> clip) {
    if (clip == clip_) {
        return;
    }
    clip_ = std::move(clip);
    state_ = State::Stopped;
    cursor_ = 0.0;
    RebuildVoices();
}

void AudioSource::SetLoop(bool loop) {
    loop_ = loop;
    RebuildVoices();
}

void AudioSource::SetVolume(float volume) {
    // NaN is tested apart because clamp would let it through.
    volume_ = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    RebuildVoices();
}

void AudioSource::Play() {
    cursor_ = 0.0;
    state_ = CanPlay() && HasAudio(clip_) ? State::Playing : State::Stopped;
    RebuildVoices();
}

void AudioSource::Stop() {
    state_ = State::Stopped;
    cursor_ = 0.0;
    oneShots_.clear();
    RebuildVoices();
}

void AudioSource::Pause() {
    if (state_ == State::Playing) {
        state_ = State::Paused;
        RebuildVoices();
    }
}

void AudioSource::UnPause() {
    if (state_ == State::Paused) {
        state_ = State::Playing;
        RebuildVoices();
    }
}

void AudioSource::PlayOneShot(std::shared_ptr<const AudioClip> clip, float volumeScale) {
    if (!CanPlay() || !HasAudio(clip)) {
        return;
    }
    // There is no upper limit, so a scale above 1 makes a one-shot louder than the source's
    // volume.
    const float scale = std::isnan(volumeScale) ? 0.0f : std::max(volumeScale, 0.0f);
    // The oldest one-shot has played longest and gives way, so the voices never outgrow what was
    // reserved, even on a source that nothing advances.
    if (oneShots_.size() == kMaxOneShots) {
        oneShots_.erase(oneShots_.begin());
    }
    oneShots_.push_back({std::move(clip), 0.0, scale});
    RebuildVoices();
}

void AudioSource::Advance(double seconds) {
    // Written as a negation so that NaN is turned away as well.
    if (!(seconds > 0.0)) {
        return;
    }
    if (state_ == State::Playing) {
        // clip_ is set here: Play requires a clip with audio, and SetClip stops playback when it
        // changes the clip.
        const double length = SampleCount(*clip_);
        cursor_ += seconds * clip_->sampleRate();
        if (cursor_ >= length) {
            if (loop_) {
                // Keeps the overshoot, so the loop stays in time: cursor 1030 in a clip of 1000
                // samples goes on from 30.
                cursor_ = std::fmod(cursor_, length);
            } else {
                state_ = State::Stopped;
                cursor_ = 0.0;
            }
        }
    }
    for (OneShot& shot : oneShots_) {
        shot.cursor += seconds * shot.clip->sampleRate();
    }
    // remove_if keeps the starting order, which PlayOneShot relies on to find the oldest at the
    // front.
    oneShots_.erase(
        std::remove_if(oneShots_.begin(), oneShots_.end(),
                       [](const OneShot& shot) { return shot.cursor >= SampleCount(*shot.clip); }),
        oneShots_.end());
    RebuildVoices();
}

void AudioSource::OnEnable() {
    // Removed first, so enabling twice leaves one entry, at the end of the list.
    Unregister(this);
    EnabledList().push_back(this);
}

// A source that leaves the hierarchy falls silent for good, as when its object is destroyed.
void AudioSource::OnDisable() {
    Unregister(this);
    Stop();
}

bool AudioSource::CanPlay() const {
    // The destroyed check comes first, so gameObject() is not asked of a destroyed component.
    return !IsDestroyed() && gameObject().activeInHierarchy();
}

void AudioSource::RebuildVoices() {
    voices_.clear();
    if (state_ == State::Playing) {
        voices_.push_back({clip_, cursor_, volume_, loop_});
    }
    // One-shots are added whatever the main clip's state, which is why they sound on through a
    // pause.
    for (const OneShot& shot : oneShots_) {
        voices_.push_back({shot.clip, shot.cursor, volume_ * shot.scale, false});
    }
}

}  // namespace engine
