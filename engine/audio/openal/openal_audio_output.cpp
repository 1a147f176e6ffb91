// The OpenAL output: the engine mixes every source itself (AudioMixer) and streams the result
// through one OpenAL source fed by a short queue of buffers.

#include <AL/al.h>
#include <AL/alc.h>
// Emscripten's OpenAL has no extension header, and no disconnect extension to go with it.
#if __has_include(<AL/alext.h>)
#include <AL/alext.h>
#else
#define ALC_CONNECTED 0x313
#endif
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <utility>

#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_output.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"

namespace engine {

namespace {

constexpr int kSampleRate = 44100;
// 20 ms per buffer, at most 80 ms queued: short enough that a bounce is heard with its frame,
// long enough that a frame of 50 ms does not play the queue dry.
constexpr int kBufferFrames = 882;
constexpr int kBufferCount = 4;
constexpr double kBufferSeconds = static_cast<double>(kBufferFrames) / kSampleRate;

std::int16_t ToPcm16(float sample) {
    return static_cast<std::int16_t>(std::lrint(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
}

// Owns the device, its context, the streaming source and its buffers. Everything it needs per
// frame is allocated here once.
class OpenAlAudioOutput : public AudioOutput {
  public:
    // Takes the device and its current context; returns nullptr (closing both) when the source
    // and buffers cannot be made.
    static std::unique_ptr<OpenAlAudioOutput> Create(ALCdevice* device, ALCcontext* context);
    ~OpenAlAudioOutput() override;
    OpenAlAudioOutput(const OpenAlAudioOutput&) = delete;
    OpenAlAudioOutput& operator=(const OpenAlAudioOutput&) = delete;

    void Update(double dt) override;
    bool IsSilent() const override { return !connected_; }

  private:
    OpenAlAudioOutput(ALCdevice* device, ALCcontext* context)
        : device_(device), context_(context) {}

    bool MakeSourceAndBuffers();
    bool StillConnected() const;
    void ReclaimPlayedBuffers();
    void QueueFreshMix(ALuint buffer);
    void RestartIfStarved();

    ALCdevice* device_;
    ALCcontext* context_;
    bool canDetectDisconnect_ = false;
    bool connected_ = true;
    ALuint source_ = 0;
    std::array<ALuint, kBufferCount> buffers_ = {};
    bool haveSource_ = false;
    bool haveBuffers_ = false;
    // Buffers not in the source's queue; all of them at the start.
    std::array<ALuint, kBufferCount> free_ = {};
    int freeCount_ = 0;
    std::array<float, kBufferFrames> mix_ = {};
    std::array<std::int16_t, kBufferFrames> pcm_ = {};
};

std::unique_ptr<OpenAlAudioOutput> OpenAlAudioOutput::Create(ALCdevice* device,
                                                             ALCcontext* context) {
    std::unique_ptr<OpenAlAudioOutput> output(new OpenAlAudioOutput(device, context));
    if (!output->MakeSourceAndBuffers()) {
        return nullptr;
    }
    output->canDetectDisconnect_ = alcIsExtensionPresent(device, "ALC_EXT_disconnect") == ALC_TRUE;
    return output;
}

bool OpenAlAudioOutput::MakeSourceAndBuffers() {
    alGetError();
    alGenSources(1, &source_);
    haveSource_ = alGetError() == AL_NO_ERROR;
    if (!haveSource_) {
        return false;
    }
    alGenBuffers(kBufferCount, buffers_.data());
    haveBuffers_ = alGetError() == AL_NO_ERROR;
    if (!haveBuffers_) {
        return false;
    }
    // Our mix is already the final signal: no 3D placement, no distance fading.
    alSourcei(source_, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source_, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(source_, AL_ROLLOFF_FACTOR, 0.0f);
    alSourcef(source_, AL_GAIN, 1.0f);
    free_ = buffers_;
    freeCount_ = kBufferCount;
    return alGetError() == AL_NO_ERROR;
}

OpenAlAudioOutput::~OpenAlAudioOutput() {
    if (haveSource_) {
        alSourceStop(source_);
        // Detaches the queue so the buffers can be deleted.
        alSourcei(source_, AL_BUFFER, 0);
        alDeleteSources(1, &source_);
    }
    if (haveBuffers_) {
        alDeleteBuffers(kBufferCount, buffers_.data());
    }
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
    alcCloseDevice(device_);
}

void OpenAlAudioOutput::Update(double dt) {
    connected_ = connected_ && StillConnected();
    if (!connected_) {
        // A device that went away leaves the game as if it had none.
        SilentAudioOutput().Update(dt);
        return;
    }
    ReclaimPlayedBuffers();
    while (freeCount_ > 0) {
        QueueFreshMix(free_[--freeCount_]);
    }
    RestartIfStarved();
}

bool OpenAlAudioOutput::StillConnected() const {
    if (!canDetectDisconnect_) {
        return true;
    }
    ALCint connected = ALC_TRUE;
    alcGetIntegerv(device_, ALC_CONNECTED, 1, &connected);
    return connected != ALC_FALSE;
}

void OpenAlAudioOutput::ReclaimPlayedBuffers() {
    ALint played = 0;
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &played);
    played = std::min<ALint>(played, kBufferCount - freeCount_);
    if (played > 0) {
        alSourceUnqueueBuffers(source_, played, free_.data() + freeCount_);
        freeCount_ += played;
    }
}

// Mixes the next 20 ms and moves every source on by exactly what was mixed, so playback
// follows the device's clock rather than the frame's.
void OpenAlAudioOutput::QueueFreshMix(ALuint buffer) {
    const std::vector<AudioSource*>& sources = AudioSource::Enabled();
    AudioMixer::Mix(sources, kSampleRate, mix_.data(), kBufferFrames);
    for (AudioSource* source : sources) {
        source->Advance(kBufferSeconds);
    }
    std::transform(mix_.begin(), mix_.end(), pcm_.begin(), ToPcm16);
    alBufferData(buffer, AL_FORMAT_MONO16, pcm_.data(),
                 static_cast<ALsizei>(pcm_.size() * sizeof(std::int16_t)), kSampleRate);
    alSourceQueueBuffers(source_, 1, &buffer);
}

// A source that played its whole queue before we refilled it (a long frame) has stopped;
// it must be started again, or it stays silent with a full queue.
void OpenAlAudioOutput::RestartIfStarved() {
    ALint state = AL_STOPPED;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) {
        alSourcePlay(source_);
    }
}

// OpenAL Soft and the sound libraries under it report on stderr every backend they fail to
// open, which is normal on a machine without sound; while the device opens their lines are
// dropped, and the game says once itself when there is no device. Emscripten's OpenAL reports
// nothing, and the page has no descriptors to swap.
#ifdef __EMSCRIPTEN__
class QuietStderr {
  public:
    QuietStderr() {}
    ~QuietStderr() {}
};
#else
class QuietStderr {
  public:
    QuietStderr() {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        if (saved_ >= 0 && null >= 0) {
            dup2(null, STDERR_FILENO);
        }
        if (null >= 0) {
            close(null);
        }
    }
    ~QuietStderr() {
        std::fflush(stderr);
        if (saved_ >= 0) {
            dup2(saved_, STDERR_FILENO);
            close(saved_);
        }
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

  private:
    int saved_;
};
#endif

// The default device with a current context, or both null.
std::pair<ALCdevice*, ALCcontext*> OpenDefaultDevice() {
    const QuietStderr quiet;
    ALCdevice* device = alcOpenDevice(nullptr);
    if (device == nullptr) {
        return {nullptr, nullptr};
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (context == nullptr || alcMakeContextCurrent(context) != ALC_TRUE) {
        if (context != nullptr) {
            alcDestroyContext(context);
        }
        alcCloseDevice(device);
        return {nullptr, nullptr};
    }
    return {device, context};
}

void ReportNoDevice() {
    Log::Warning("no audio device; playing silently");
}

}  // namespace

std::unique_ptr<AudioOutput> OpenAudioOutput() {
    const auto [device, context] = OpenDefaultDevice();
    std::unique_ptr<OpenAlAudioOutput> output =
        device != nullptr ? OpenAlAudioOutput::Create(device, context) : nullptr;
    if (output == nullptr) {
        ReportNoDevice();
        return std::make_unique<SilentAudioOutput>();
    }
    return output;
}

}  // namespace engine
