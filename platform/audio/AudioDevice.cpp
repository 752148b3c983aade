/*
 * Opens an SDL output and lets SDL's audio thread pull sound from a Mixer through Callback, while
 * the game's calls are forwarded to that same Mixer. The mixer is the shared state: each
 * forwarding call holds a Lock for its whole length, and the callback already runs under SDL's own
 * lock. Open builds a fresh mixer even when no device follows, so the forwarding calls have one to
 * work on. Close must come before the mixer is replaced or destroyed, because a running device
 * still calls into it.
 */
#include "platform/audio/AudioDevice.h"

#include <SDL.h>

#include <cstdio>
#include <iostream>
#include <string>

#if defined(__unix__) || defined(__APPLE__)
#include <unistd.h>
#define SPINSHOT_HAS_FD_REDIRECT 1
#endif

namespace platform {

// Holds SDL's lock of the device, so the audio thread is not inside the mixer.
class AudioDevice::Lock {
  public:
    explicit Lock(unsigned int device) : device_(device) {
        // Device 0 means none is open; no audio thread uses the mixer then, so nothing is locked.
        if (device_ != 0) SDL_LockAudioDevice(device_);
    }
    ~Lock() {
        if (device_ != 0) SDL_UnlockAudioDevice(device_);
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

  private:
    unsigned int device_;
};

namespace {

// Sound back ends (ALSA in particular) print their own error lines straight to
// the process's stderr while SDL probes them. Those lines are held back while
// the device opens: on failure our one warning says what happened; on success
// they are passed on unchanged.
class StderrHold {
  public:
    StderrHold() {
#ifdef SPINSHOT_HAS_FD_REDIRECT
        // Flushes first, so that text written earlier reaches the real stderr and not the
        // temporary file.
        std::fflush(stderr);
        held_ = std::tmpfile();
        if (!held_) return;
        // Keeps a second descriptor for the real stderr, since dup2 then points descriptor 2 at
        // the temporary file. If either call fails, Restore undoes what was done and output goes
        // on unheld.
        saved_ = dup(2);
        if (saved_ < 0 || dup2(fileno(held_), 2) < 0) Restore();
#endif
    }
    ~StderrHold() { Release(true); }
    StderrHold(const StderrHold&) = delete;
    StderrHold& operator=(const StderrHold&) = delete;

    /// Puts stderr back; `replay` writes what was held back to it.
    void Release(bool replay) {
#ifdef SPINSHOT_HAS_FD_REDIRECT
        // Makes a second call do nothing: after Release(false) on a failed open, the destructor's
        // Release(true) finds no file.
        if (!held_) return;
        std::string text;
        if (saved_ >= 0) {
            // Text still buffered must land in the file before it is read. The rewind is needed
            // because descriptor 2 and the file share one offset, which stands at the end after
            // writing.
            std::fflush(stderr);
            std::rewind(held_);
            char buf[512];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, held_)) > 0) text.append(buf, n);
        }
        // stderr has to be back before the replay, or the text would be written into the temporary
        // file again.
        Restore();
        if (replay && !text.empty()) {
            std::fwrite(text.data(), 1, text.size(), stderr);
            std::fflush(stderr);
        }
#else
        (void)replay;
#endif
    }

  private:
#ifdef SPINSHOT_HAS_FD_REDIRECT
    void Restore() {
        if (saved_ >= 0) {
            dup2(saved_, 2);
            close(saved_);
            saved_ = -1;
        }
        if (held_) {
            std::fclose(held_);
            held_ = nullptr;
        }
    }
    std::FILE* held_ = nullptr;
    int saved_ = -1;
#endif
};

}  // namespace

AudioDevice::AudioDevice() : mixer_(std::make_unique<Mixer>()) {}

AudioDevice::~AudioDevice() { Close(); }

bool AudioDevice::Open(const AudioDeviceOptions& options, std::ostream* warnings) {
    Close();
    mixer_ = std::make_unique<Mixer>(options.voices);
    if (options.headless) return false;
    std::ostream& warn = warnings ? *warnings : std::cerr;

    if (!options.driver.empty())
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, options.driver.c_str(), SDL_HINT_OVERRIDE);
    StderrHold hold;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        // stderr must be back before the warning, which may go to std::cerr and would otherwise be
        // held and dropped.
        hold.Release(false);
        warn << "warning: sound is off: cannot start audio: " << SDL_GetError() << std::endl;
        return false;
    }
    ownsSubsystem_ = true;

    SDL_AudioSpec want{};
    want.freq = kAudioSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(options.bufferFrames > 0 ? options.bufferFrames : 1024);
    want.callback = &AudioDevice::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts our stereo float at 44100 Hz to whatever the hardware wants.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) {
        // Copied before Close, since shutting the subsystem down may change SDL's error text.
        const std::string why = SDL_GetError();
        Close();
        hold.Release(false);
        warn << "warning: sound is off: cannot open an audio device: " << why << std::endl;
        return false;
    }
    device_ = id;
    // SDL opens a device paused; the callback starts to run only from here, with device_ already
    // set.
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

// Closing the device ends its callbacks, so it comes before the subsystem quits. The two are
// tested apart because a failed open leaves the subsystem started without a device. Calling Close
// again does nothing.
void AudioDevice::Close() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    if (ownsSubsystem_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        ownsSubsystem_ = false;
    }
}

void AudioDevice::Callback(void* self, unsigned char* stream, int bytes) {
    auto* device = static_cast<AudioDevice*>(self);
    // A frame is two floats, 8 bytes, so 8192 bytes are 1024 frames.
    const int frames = bytes / static_cast<int>(2 * sizeof(float));
    // SDL holds the device lock while it runs this callback.
    device->mixer_->MixInto(reinterpret_cast<float*>(stream), frames);
}

VoiceHandle AudioDevice::Play(std::shared_ptr<const AudioClip> clip, float volume, float pan) {
    Lock lock(device_);
    return mixer_->Play(std::move(clip), volume, pan);
}

VoiceHandle AudioDevice::PlayLooping(std::shared_ptr<const AudioClip> clip, float volume) {
    Lock lock(device_);
    return mixer_->PlayLooping(std::move(clip), volume);
}

void AudioDevice::SetVolume(VoiceHandle voice, float volume) {
    Lock lock(device_);
    mixer_->SetVolume(voice, volume);
}

bool AudioDevice::IsPlaying(VoiceHandle voice) const {
    Lock lock(device_);
    return mixer_->IsPlaying(voice);
}

void AudioDevice::Stop(VoiceHandle voice) {
    Lock lock(device_);
    mixer_->Stop(voice);
}

void AudioDevice::StopAll() {
    Lock lock(device_);
    mixer_->StopAll();
}

void AudioDevice::PauseAll(bool paused) {
    Lock lock(device_);
    mixer_->PauseAll(paused);
}

bool AudioDevice::Paused() const {
    Lock lock(device_);
    return mixer_->Paused();
}

void AudioDevice::SetMasterVolume(float volume) {
    Lock lock(device_);
    mixer_->SetMasterVolume(volume);
}

float AudioDevice::MasterVolume() const {
    Lock lock(device_);
    return mixer_->MasterVolume();
}

int AudioDevice::ActiveVoices() const {
    Lock lock(device_);
    return mixer_->ActiveVoices();
}

void AudioDevice::MixInto(float* out, int frames) {
    Lock lock(device_);
    mixer_->MixInto(out, frames);
}

}  // namespace platform
