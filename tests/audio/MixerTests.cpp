/*
 * Drives the mixer by hand, with no device or thread, and checks the samples it writes. Clips of a
 * constant value show levels and sums, while a ramp shows which frame is being read. The output is
 * interleaved stereo, so frame i has its left sample at index 2i and its right one at 2i + 1. Each
 * mix moves the playing voices forward, so the order and length of the calls decide what the next
 * one returns.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/audio/Mixer.h"

namespace platform {
namespace {

// A mono clip of `frames` frames, all equal to `value`.
std::shared_ptr<const AudioClip> Constant(float value, int frames) {
    auto c = std::make_shared<AudioClip>();
    c->samples.assign(static_cast<size_t>(frames), value);
    return c;
}

// A mono clip whose frame i holds i / 1000, so positions can be read back.
std::shared_ptr<const AudioClip> Ramp(int frames) {
    auto c = std::make_shared<AudioClip>();
    for (int i = 0; i < frames; ++i) c->samples.push_back(static_cast<float>(i) / 1000.0f);
    return c;
}

// The buffer starts at 123, a value no test expects, so a sample that the mixer fails to write
// stands out.
std::vector<float> Mix(Mixer& m, int frames) {
    std::vector<float> out(static_cast<size_t>(frames) * 2, 123.0f);
    m.MixInto(out.data(), frames);
    return out;
}

TEST(Mixer, SumsVoicesExactlyBelowTheKnee) {
    Mixer m;
    m.Play(Constant(0.2f, 100));
    // The second voice plays at volume 2, so the sum is 0.2 + 0.15 × 2 = 0.5 on both channels.
    m.Play(Constant(0.15f, 100), 2.0f);
    const std::vector<float> out = Mix(m, 10);
    for (float s : out) EXPECT_NEAR(s, 0.5f, 1e-6f);
}

TEST(Mixer, ClipsLoudSumsSoftly) {
    Mixer m;
    m.Play(Constant(0.8f, 100));
    m.Play(Constant(0.8f, 100));
    const float loud = Mix(m, 4)[0];
    EXPECT_LT(loud, 1.0f);
    EXPECT_GT(loud, 0.8f);
    EXPECT_FLOAT_EQ(loud, Mixer::SoftClip(1.6f));
    // The curve is continuous, monotonic and odd.
    float prev = Mixer::SoftClip(0.0f);
    // Walks the curve in steps of 0.01. A rise of at most 0.0101 per step rules out jumps and any
    // slope noticeably above 1, with a little room for rounding.
    for (float x = 0.01f; x < 10.0f; x += 0.01f) {
        const float y = Mixer::SoftClip(x);
        EXPECT_GE(y, prev);
        EXPECT_LT(y - prev, 0.0101f);
        EXPECT_LE(y, 1.0f);
        EXPECT_FLOAT_EQ(Mixer::SoftClip(-x), -y);
        prev = y;
    }
}

TEST(Mixer, PanAndMasterVolume) {
    Mixer m;
    m.Play(Constant(0.25f, 100), 1.0f, -1.0f);
    std::vector<float> out = Mix(m, 2);
    // Full left raises that side by √2, to about 0.354, while a centred voice keeps its own level
    // on both sides, as the 0.2 × 0.5 = 0.1 below shows.
    EXPECT_NEAR(out[0], 0.25f * std::sqrt(2.0f), 1e-6f);
    EXPECT_NEAR(out[1], 0.0f, 1e-6f);
    // The first voice still has frames left and would add to the next measurement.
    m.StopAll();
    m.Play(Constant(0.2f, 100), 1.0f, 0.0f);
    m.SetMasterVolume(0.5f);
    out = Mix(m, 2);
    EXPECT_NEAR(out[0], 0.1f, 1e-6f);
    EXPECT_NEAR(out[1], 0.1f, 1e-6f);
}

TEST(Mixer, StereoClipKeepsItsChannels) {
    auto c = std::make_shared<AudioClip>();
    c->channels = 2;
    c->samples = {0.1f, -0.2f, 0.3f, -0.4f};
    Mixer m;
    m.Play(c);
    // Four samples in two channels make two frames, so the third frame asked for must be silent.
    const std::vector<float> out = Mix(m, 3);
    EXPECT_NEAR(out[0], 0.1f, 1e-6f);
    EXPECT_NEAR(out[1], -0.2f, 1e-6f);
    EXPECT_NEAR(out[2], 0.3f, 1e-6f);
    EXPECT_NEAR(out[3], -0.4f, 1e-6f);
    EXPECT_EQ(out[4], 0.0f);
    EXPECT_EQ(out[5], 0.0f);
}

TEST(Mixer, VoiceEndsAfterItsClip) {
    Mixer m;
    const VoiceHandle v = m.Play(Constant(0.3f, 150));
    EXPECT_TRUE(m.IsPlaying(v));
    std::vector<float> out = Mix(m, 100);
    EXPECT_TRUE(m.IsPlaying(v));
    // Covers frames 100 to 199 of a clip of 150, so the end falls in the middle of the buffer, at
    // output frame 50.
    out = Mix(m, 100);
    EXPECT_FLOAT_EQ(out[2 * 49], 0.3f);  // frame 149 of the clip
    EXPECT_EQ(out[2 * 50], 0.0f);        // the clip is over: silence, not a repeat
    EXPECT_FALSE(m.IsPlaying(v));
    EXPECT_EQ(m.ActiveVoices(), 0);
    for (float s : Mix(m, 50)) EXPECT_EQ(s, 0.0f);
}

TEST(Mixer, PauseHoldsEveryVoiceAndResumeContinues) {
    Mixer m;
    const VoiceHandle v = m.Play(Ramp(1000));
    Mix(m, 100);
    m.PauseAll(true);
    EXPECT_TRUE(m.Paused());
    // If these 300 frames moved the clip on, the next sample would be 0.400 instead of 0.100.
    for (float s : Mix(m, 300)) EXPECT_EQ(s, 0.0f);
    EXPECT_TRUE(m.IsPlaying(v));
    m.PauseAll(false);
    const std::vector<float> out = Mix(m, 2);
    EXPECT_NEAR(out[0], 0.100f, 1e-6f);  // frame 100 comes next, as if no time had passed
    EXPECT_NEAR(out[2], 0.101f, 1e-6f);
}

TEST(Mixer, HandlesGoStaleAndTheOldestVoiceIsTakenOver) {
    Mixer m(2);
    const VoiceHandle a = m.Play(Constant(0.1f, 1000));
    const VoiceHandle b = m.Play(Constant(0.2f, 1000));
    const VoiceHandle c = m.Play(Constant(0.05f, 1000));  // no voice free: a is cut off
    EXPECT_FALSE(m.IsPlaying(a));
    EXPECT_TRUE(m.IsPlaying(b));
    EXPECT_TRUE(m.IsPlaying(c));
    // b and c sound together, 0.2 + 0.05 = 0.25. With a still in the mix the result would be 0.35.
    EXPECT_NEAR(Mix(m, 1)[0], 0.25f, 1e-6f);
    m.Stop(a);  // stale: must not stop c, which took a's voice
    EXPECT_TRUE(m.IsPlaying(c));
    m.Stop(b);
    EXPECT_FALSE(m.IsPlaying(b));
    EXPECT_NEAR(Mix(m, 1)[0], 0.05f, 1e-6f);
    m.StopAll();
    EXPECT_EQ(m.ActiveVoices(), 0);
}

TEST(Mixer, NullOrEmptyClipPlaysNothing) {
    Mixer m;
    EXPECT_FALSE(m.Play(nullptr).Valid());
    EXPECT_FALSE(m.Play(std::make_shared<AudioClip>()).Valid());
    // A default handle belongs to no voice, so asking about it is allowed and answers false.
    EXPECT_FALSE(m.IsPlaying(VoiceHandle{}));
    EXPECT_EQ(m.ActiveVoices(), 0);
}

}  // namespace
}  // namespace platform
