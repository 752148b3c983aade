#pragma once
// The game's sound output: an SDL audio device fed by our Mixer from SDL's audio
// thread. Every call here is made from the game's thread and is safe against
// that audio thread. Without a device (headless, or the device failed to open)
// the same calls work and are silent; MixInto then advances the mix on request.

#include <iosfwd>
#include <memory>
#include <string>

#include "platform/audio/Mixer.h"

namespace platform {

struct AudioDeviceOptions {
    bool headless = false;  // true: never touch SDL audio, stay silent without warning
    int voices = Mixer::kDefaultVoices;
    int bufferFrames = 1024;  // device buffer, a power of two
    std::string driver;       // empty: SDL's choice (SDL_AUDIODRIVER is honoured)
};

class AudioDevice {
  public:
    AudioDevice();
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    /// Opens the output (stereo float at 44100 Hz) and starts it. Never fails the
    /// game: if SDL audio or the device cannot be opened, writes exactly one
    /// warning line to `warnings` (stderr by default) and stays silent. Returns
    /// whether a real device plays. Calling Open again first closes the old device.
    bool Open(const AudioDeviceOptions& options, std::ostream* warnings = nullptr);
    void Close();

    /// True while an SDL device is open and fed by the mixer.
    bool HasDevice() const { return device_ != 0; }

    VoiceHandle Play(std::shared_ptr<const AudioClip> clip, float volume = 1.0f, float pan = 0.0f);
    VoiceHandle PlayLooping(std::shared_ptr<const AudioClip> clip, float volume = 1.0f);
    void SetVolume(VoiceHandle voice, float volume);
    bool IsPlaying(VoiceHandle voice) const;
    void Stop(VoiceHandle voice);
    void StopAll();
    void PauseAll(bool paused);
    bool Paused() const;
    void SetMasterVolume(float volume);
    float MasterVolume() const;
    int ActiveVoices() const;

    /// Mixes the next `frames` stereo frames into `out` (2 * frames floats) as
    /// the device would. Meant for silent runs and tests; with an open device the
    /// device and this call take turns on the same voices.
    void MixInto(float* out, int frames);

  private:
    class Lock;
    static void Callback(void* self, unsigned char* stream, int bytes);

    std::unique_ptr<Mixer> mixer_;
    unsigned int device_ = 0;  // SDL_AudioDeviceID, 0 = none
    bool ownsSubsystem_ = false;
};

}  // namespace platform
