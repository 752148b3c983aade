/*
 * Checks how the audio device opens, falls back to silence and mixes. With a working driver SDL's
 * own thread pulls the sound; after a failed open or in headless mode the tests pull it themselves
 * through MixInto. The driver is chosen mostly by the environment variable SDL_AUDIODRIVER, which
 * the whole process shares, so tests that set a failing driver put "dummy" back. Warnings are read
 * from captured stderr or from a stream handed to Open.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "platform/audio/AudioDevice.h"

namespace platform {
namespace {

// Frame 0 is sin(0) = 0, so tests that look for sound read frame 1, which is 0.3 × sin(0.05),
// about 0.015.
std::shared_ptr<const AudioClip> Tone(int frames) {
    auto c = std::make_shared<AudioClip>();
    for (int i = 0; i < frames; ++i) c->samples.push_back(0.3f * static_cast<float>(std::sin(i * 0.05)));
    return c;
}

// Counts newline characters, so a last line without one is not counted: a warning has to end its
// line to give 1.
int CountLines(const std::string& s) {
    int n = 0;
    for (char ch : s) n += ch == '\n';
    return n;
}

TEST(AudioDevice, DummyDriverOpensAndItsThreadDrivesTheMixer) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    testing::internal::CaptureStderr();
    AudioDevice dev;
    const bool opened = dev.Open({});
    // The capture ends before the ASSERT, which may leave the test early. A capture left running
    // would abort the next test that starts one.
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(opened) << err;
    EXPECT_TRUE(dev.HasDevice());
    EXPECT_EQ(err, "");
    // 0.1 s of sound ends on its own because SDL's audio thread pulls the mix.
    const VoiceHandle v = dev.Play(Tone(4410));
    // A limit against hanging: the clip lasts 0.1 s, and if nothing pulls the mix the loop gives
    // up after 5 s and the check below fails.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (dev.IsPlaying(v) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(dev.IsPlaying(v));
    dev.Close();
    EXPECT_FALSE(dev.HasDevice());
}

TEST(AudioDevice, UnknownDriverFallsBackToSilenceWithOneWarning) {
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    testing::internal::CaptureStderr();
    AudioDevice dev;
    const bool opened = dev.Open({});
    const std::string err = testing::internal::GetCapturedStderr();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    EXPECT_FALSE(opened);
    EXPECT_FALSE(dev.HasDevice());
    EXPECT_EQ(CountLines(err), 1) << err;
    EXPECT_NE(err.find("warning"), std::string::npos) << err;
    // Still usable: plays into the mixer, which advances when asked.
    const VoiceHandle v = dev.Play(Tone(100));
    EXPECT_TRUE(dev.IsPlaying(v));
    std::vector<float> out(200);
    dev.MixInto(out.data(), 100);
    // Index 2 is the left sample of frame 1, the first one that is not zero. The 100 frames mixed
    // use up the whole clip, which is why the voice has ended on the next line.
    EXPECT_NE(out[2], 0.0f);
    EXPECT_FALSE(dev.IsPlaying(v));
}

TEST(AudioDevice, DeviceThatCannotOpenGivesOneWarningAndNoBackEndChatter) {
    // ALSA with a device name that does not exist: ALSA itself prints several lines
    // to stderr while failing; the player must see only our one warning.
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    setenv("AUDIODEV", "spinshot_no_such_pcm", 1);
    // GoogleTest captures at the level of the file descriptor, so lines written by C libraries
    // such as ALSA are counted along with our own.
    testing::internal::CaptureStderr();
    AudioDevice dev;
    const bool opened = dev.Open({});
    const std::string err = testing::internal::GetCapturedStderr();
    unsetenv("AUDIODEV");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    EXPECT_FALSE(opened);
    EXPECT_EQ(CountLines(err), 1) << err;
    EXPECT_EQ(err.rfind("warning: sound is off", 0), 0u) << err;
}

TEST(AudioDevice, ForcedDriverOptionIsHonouredToo) {
    std::ostringstream warnings;
    AudioDevice dev;
    AudioDeviceOptions opts;
    opts.driver = "no_such_driver";
    EXPECT_FALSE(dev.Open(opts, &warnings));
    EXPECT_EQ(CountLines(warnings.str()), 1) << warnings.str();
    // Drops any driver hint left in SDL by the option, so that later tests are ruled by the
    // environment variable again.
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
}

TEST(AudioDevice, HeadlessIsSilentWithoutWarningAndMixesOnRequest) {
    std::ostringstream warnings;
    AudioDevice dev;
    AudioDeviceOptions opts;
    opts.headless = true;
    EXPECT_FALSE(dev.Open(opts, &warnings));
    EXPECT_EQ(warnings.str(), "");
    const VoiceHandle v = dev.Play(Tone(300), 1.0f, 0.0f);
    dev.PauseAll(true);
    EXPECT_TRUE(dev.Paused());
    // Filled with ones, so the zeros expected below prove that a paused device writes silence
    // instead of leaving the buffer alone.
    std::vector<float> out(400, 1.0f);
    dev.MixInto(out.data(), 200);
    for (float s : out) EXPECT_EQ(s, 0.0f);
    dev.PauseAll(false);
    dev.SetMasterVolume(0.5f);
    EXPECT_FLOAT_EQ(dev.MasterVolume(), 0.5f);
    dev.MixInto(out.data(), 200);
    // 200 of the 300 frames are used. Had the paused call advanced the clip as well, 400 would
    // have been asked for and the voice would be over.
    EXPECT_TRUE(dev.IsPlaying(v));
    EXPECT_NEAR(out[2], 0.5f * 0.3f * static_cast<float>(std::sin(0.05)), 1e-6f);
    dev.StopAll();
    EXPECT_EQ(dev.ActiveVoices(), 0);
}

}  // namespace
}  // namespace platform
