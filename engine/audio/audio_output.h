#pragma once

#include <memory>

namespace engine {

// Where the mix of every enabled AudioSource goes, once per frame at the end of the frame.
// The output also drives playback: it alone advances the sources' cursors.
class AudioOutput {
  public:
    virtual ~AudioOutput();
    // Plays what the sources hold and moves them on; `dt` is the frame's real time step.
    // Never blocks the frame.
    virtual void Update(double dt) = 0;
    // True when nothing is heard: no device, or the device went away.
    virtual bool IsSilent() const = 0;
};

// The stand-in when there is no device: hears nothing, but advances every enabled source by
// each frame's step, so one-shots end and clips finish as if they were heard.
class SilentAudioOutput : public AudioOutput {
  public:
    void Update(double dt) override;
    bool IsSilent() const override { return true; }
};

// The device's output: opens the default device. Without one, prints one line on stderr and
// returns a SilentAudioOutput. At most one output plays at a time. (Defined by the audio
// backend library, brimtol_engine_openal.)
std::unique_ptr<AudioOutput> OpenAudioOutput();

}  // namespace engine
