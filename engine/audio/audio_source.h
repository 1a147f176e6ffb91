#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"

namespace engine {

// A sound emitter on a game object: one main clip (play, pause, stop, loop) plus any number of
// overlapping one-shots. It only keeps playback state; the mixer reads voices() and the audio
// output (AudioOutput) advances it by what it has played. A source whose object is inactive
// plays nothing.
class AudioSource : public Component {
  public:
    // One sound playing now. `cursor` counts the clip's own samples (fractional); `gain` is the
    // source volume times the one-shot scale (mute is applied by the mixer).
    struct Voice {
        std::shared_ptr<const AudioClip> clip;
        double cursor;
        float gain;
        bool loop;
    };

    static constexpr std::size_t kMaxOneShots = 16;

    AudioSource();
    ~AudioSource() override;

    // The sources whose objects are active in the hierarchy, in the order they were enabled.
    static const std::vector<AudioSource*>& Enabled();

    std::shared_ptr<const AudioClip> clip() const { return clip_; }
    // Setting a different clip stops the main clip; one-shots go on.
    void SetClip(std::shared_ptr<const AudioClip> clip);
    bool loop() const { return loop_; }
    void SetLoop(bool loop);
    float volume() const { return volume_; }
    // Clamped to 0..1 (NaN reads as 0).
    void SetVolume(float volume);
    bool mute() const { return mute_; }
    // A muted source keeps playing (its cursors move on) but the mixer leaves it silent.
    void SetMute(bool mute) { mute_ = mute; }

    // Plays the clip from the beginning, restarting it when it plays or is paused. Without a clip
    // of some length, or on an inactive object, nothing plays. A clip whose samples are not made
    // yet plays all the same, silent until they are.
    void Play();
    // Ends the main clip and every one-shot; the next Play starts at 0.
    void Stop();
    // Holds the main clip where it is; one-shots play on to their end.
    void Pause();
    // Continues a paused main clip from where it was held; does nothing when not paused.
    void UnPause();
    // About the main clip only.
    bool isPlaying() const { return state_ == State::Playing; }
    bool isPaused() const { return state_ == State::Paused; }

    // Plays `clip` once on top of whatever plays; up to kMaxOneShots overlap, and one more
    // replaces the one that started first. An empty clip, or an inactive object, plays nothing.
    void PlayOneShot(std::shared_ptr<const AudioClip> clip, float volumeScale = 1.0f);

    // The voices sounding now: the main clip first (when playing), then the one-shots in the
    // order they started. Valid until the next call that changes this source.
    const std::vector<Voice>& voices() const { return voices_; }
    // Moves every sounding cursor on by `seconds` of audio: a looping main clip wraps, a
    // finished one stops, finished one-shots are dropped. Allocates nothing.
    void Advance(double seconds);

    void OnEnable() override;
    void OnDisable() override;

  private:
    enum class State { Stopped, Playing, Paused };
    struct OneShot {
        std::shared_ptr<const AudioClip> clip;
        double cursor;
        float scale;
    };

    bool CanPlay() const;
    void RebuildVoices();

    std::shared_ptr<const AudioClip> clip_;
    bool loop_ = false;
    float volume_ = 1.0f;
    bool mute_ = false;
    State state_ = State::Stopped;
    double cursor_ = 0.0;
    std::vector<OneShot> oneShots_;
    std::vector<Voice> voices_;
};

}  // namespace engine
