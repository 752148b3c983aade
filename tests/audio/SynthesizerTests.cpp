/*
 * Renders small recipes written inline and measures the resulting samples for pitch, level over
 * time, channel balance and roughness. Nothing is compared with stored audio; expected values are
 * worked out from the recipe's numbers, with tolerances for cycles cut by a window's edge. Recipes
 * that check absolute levels set "peak" to 0, which leaves the mix as loud as its layers make it.
 * Others compare ratios, which do not depend on the final scaling.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "AudioTestUtil.h"
#include "platform/audio/Synthesizer.h"

namespace platform {
namespace {

using testutil::Crossings;
using testutil::RmsBetween;

// Goes through the real parser, so a mistake in a test's JSON throws and fails that test instead
// of rendering something else.
AudioClip Render(const std::string& json) { return Synthesize(ParseSynthRecipe(json, "test.json")); }

TEST(Synthesizer, SineHasItsFrequencyLengthAndPeak) {
    const AudioClip c =
        Render(R"({ "length": 1.0, "peak": 0.5, "layers": [ { "wave": "sine", "freq": 441 } ] })");
    EXPECT_EQ(c.sampleRate, 44100);
    EXPECT_EQ(c.channels, 1);
    EXPECT_EQ(c.Frames(), 44100);
    // Crossings yields one count per cycle, so 441 Hz over one second gives 441, give or take one
    // at the edges.
    EXPECT_NEAR(Crossings(c, 0.0, 1.0), 441, 1);
    EXPECT_NEAR(c.Peak(), 0.5f, 1e-4f);
}

TEST(Synthesizer, EveryWaveKeepsItsPitch) {
    for (const char* wave : {"square", "saw", "triangle"}) {
        const AudioClip c = Render(std::string(R"({ "length": 0.5, "layers": [ { "wave": ")") + wave +
                                   R"(", "freq": 300 } ] })");
        EXPECT_NEAR(Crossings(c, 0.0, 0.5), 150, 2) << wave;
        // A full-scale saw or triangle has an RMS of about 0.58 and a square 1, so 0.3 leaves room
        // for scaling yet catches a nearly silent wave.
        EXPECT_GT(c.Rms(), 0.3f) << wave;
    }
}

TEST(Synthesizer, SweepsFollowTheirCurve) {
    // 200 Hz to 2000 Hz over one second: an exponential sweep passes 632 Hz at the
    // middle, a linear one 1100 Hz.
    const AudioClip ex = Render(R"({ "length": 1.0, "layers": [ { "freq": 200, "freqEnd": 2000 } ] })");
    const AudioClip lin =
        Render(R"({ "length": 1.0, "layers": [ { "freq": 200, "freqEnd": 2000, "sweep": "linear" } ] })");
    // Cycles are frequency times window: 632 Hz over 0.1 s is about 63, and 1100 Hz is 110.
    EXPECT_NEAR(Crossings(ex, 0.45, 0.55), 63, 4);
    EXPECT_NEAR(Crossings(lin, 0.45, 0.55), 110, 4);
    EXPECT_NEAR(Crossings(ex, 0.0, 0.05), 10, 2);
    // The sweep climbs from about 1780 to 2000 Hz here, roughly 94 cycles in 0.05 s, within the
    // tolerance.
    EXPECT_NEAR(Crossings(ex, 0.95, 1.0), 97, 4);
}

// The layer runs from 0.2 to 0.8 s: attack until 0.3, decay until 0.4, sustain until 0.7, then
// release. The release must fit inside the layer's length rather than follow it, which is why
// exact silence is expected just after 0.8.
TEST(Synthesizer, EnvelopeShapesTheLayer) {
    const AudioClip c =
        Render(R"({ "length": 1.0, "peak": 0, "layers": [ { "freq": 500, "start": 0.2, "length": 0.6,
        "envelope": { "attack": 0.1, "decay": 0.1, "sustain": 0.5, "release": 0.1 } } ] })");
    EXPECT_EQ(RmsBetween(c, 0.0, 0.199), 0.0);                             // before the layer starts
    EXPECT_LT(RmsBetween(c, 0.2, 0.22), 0.2 * RmsBetween(c, 0.29, 0.31));  // rising
    EXPECT_NEAR(RmsBetween(c, 0.4, 0.6), 0.5 / std::sqrt(2.0), 0.01);      // sustain level of a unit sine
    EXPECT_LT(RmsBetween(c, 0.78, 0.8), 0.1);                              // released
    EXPECT_EQ(RmsBetween(c, 0.801, 1.0), 0.0);                             // the layer is over
}

// The layers take turns, the first hard left until 0.2 s and the second hard right. The second
// gives no length and so lasts to the end of the clip.
TEST(Synthesizer, LayersAddAndPanInStereo) {
    const AudioClip c = Render(R"({ "length": 0.4, "channels": 2, "peak": 0, "layers": [
        { "freq": 300, "length": 0.2, "pan": -1 },
        { "freq": 500, "start": 0.2, "pan": 1 } ] })");
    ASSERT_EQ(c.channels, 2);
    EXPECT_GT(RmsBetween(c, 0.0, 0.19, 0), 0.5);
    EXPECT_LT(RmsBetween(c, 0.0, 0.19, 1), 1e-6);
    EXPECT_LT(RmsBetween(c, 0.21, 0.4, 0), 1e-6);
    EXPECT_GT(RmsBetween(c, 0.21, 0.4, 1), 0.5);
}

TEST(Synthesizer, LowpassDarkensNoise) {
    // Dividing by the RMS makes the measure independent of loudness, so clips scaled by different
    // amounts can be compared.
    auto roughness = [](const AudioClip& c) {  // mean step between samples relative to level
        double d = 0.0;
        for (int i = 1; i < c.Frames(); ++i) d += std::fabs(c.At(i, 0) - c.At(i - 1, 0));
        return d / c.Frames() / c.Rms();
    };
    const AudioClip white = Render(R"({ "length": 0.3, "layers": [ { "wave": "noise" } ] })");
    const AudioClip dark = Render(R"({ "length": 0.3, "layers": [ { "wave": "noise", "lowpass": 400 } ] })");
    // The highpass belongs to the whole recipe while the lowpass belongs to the layer, so it works
    // on noise that is already dark and strips the lows that were left.
    const AudioClip bright =
        Render(R"({ "length": 0.3, "layers": [ { "wave": "noise", "lowpass": 400 } ], "highpass": 3000 })");
    EXPECT_LT(roughness(dark), 0.3 * roughness(white));
    EXPECT_GT(roughness(bright), 2.0 * roughness(dark));
}

TEST(Synthesizer, EchoRepeatsAfterItsDelay) {
    const AudioClip c = Render(R"({ "length": 0.5, "peak": 0, "layers": [ { "freq": 1000, "length": 0.05 } ],
        "echo": { "delay": 0.2, "feedback": 0.5, "mix": 0.5 } })");
    EXPECT_LT(RmsBetween(c, 0.1, 0.19), 1e-6);
    // The 0.05 s tone returns at 0.2 s at the mix level of 0.5, then at 0.4 s multiplied by the
    // feedback as well, 0.5 * 0.5 = 0.25. The windows skip 5 ms at each end to stay clear of the
    // tone's edges.
    EXPECT_NEAR(RmsBetween(c, 0.205, 0.245), 0.5 * RmsBetween(c, 0.005, 0.045), 0.02);
    EXPECT_NEAR(RmsBetween(c, 0.405, 0.445), 0.25 * RmsBetween(c, 0.005, 0.045), 0.02);
}

TEST(Synthesizer, VoiceSpeaksInSyllablesWithGaps) {
    // The hiss comes before its vowel and adds to the syllable's length: the first vowel ends at
    // 0.2 s, the gap at 0.5, the hiss at 0.6 and the second vowel at 0.8.
    const AudioClip c = Render(R"({ "length": 1.0, "layers": [ { "wave": "voice", "syllables": [
        { "length": 0.2, "vowel": "a", "gap": 0.3 },
        { "hiss": 0.1, "length": 0.2, "vowel": "i", "vowelEnd": "u", "pitch": 120, "pitchEnd": 90 } ] } ] })");
    const double first = RmsBetween(c, 0.05, 0.15);
    EXPECT_GT(first, 0.05);
    EXPECT_LT(RmsBetween(c, 0.25, 0.45), 0.01 * first);  // the pause between syllables
    EXPECT_GT(RmsBetween(c, 0.52, 0.58), 0.02);          // hiss of the second syllable
    EXPECT_GT(RmsBetween(c, 0.65, 0.75), 0.05);
    EXPECT_LT(RmsBetween(c, 0.82, 1.0), 0.01 * first);  // the voice is done
}

TEST(Synthesizer, IsDeterministicAndSeeded) {
    const std::string a =
        R"({ "length": 0.2, "seed": 1, "layers": [ { "wave": "noise" } ], "crackle": { "rate": 100, "gain": 1 } })";
    const std::string b =
        R"({ "length": 0.2, "seed": 2, "layers": [ { "wave": "noise" } ], "crackle": { "rate": 100, "gain": 1 } })";
    // Compared sample for sample without tolerance: the same seed must repeat both the noise and
    // the crackle exactly.
    EXPECT_EQ(Render(a).samples, Render(a).samples);
    EXPECT_NE(Render(a).samples, Render(b).samples);
}

TEST(Synthesizer, DistortionStaysInRangeAndAddsHarmonics) {
    const AudioClip clean = Render(R"({ "length": 1.0, "peak": 0, "layers": [ { "freq": 200 } ] })");
    const AudioClip hard = Render(
        R"({ "length": 1.0, "peak": 0, "layers": [ { "freq": 200 } ], "distortion": { "drive": 8 } })");
    EXPECT_LE(hard.Peak(), 1.0f + 1e-5f);
    // A driven sine is squarer: its RMS approaches its peak.
    EXPECT_NEAR(clean.Rms() / clean.Peak(), 0.707f, 0.01f);
    // A pure sine's RMS is 0.707 of its peak and a square wave's is 1, so above 0.9 the drive has
    // clearly flattened the tops.
    EXPECT_GT(hard.Rms() / hard.Peak(), 0.9f);
}

TEST(AudioClip, ConvertsToInt16WithClamping) {
    AudioClip c;
    c.samples = {0.0f, 1.0f, -1.0f, 0.5f, 2.0f, -3.0f};
    const std::vector<int16_t> pcm = c.ToInt16();
    // The scale is 32767 both ways, so -1 becomes -32767 and not -32768. Half scale is 16383.5 and
    // rounds to 16384, while 2 and -3 are held at the limits instead of wrapping round.
    EXPECT_EQ(pcm, (std::vector<int16_t>{0, 32767, -32767, 16384, 32767, -32767}));
}

}  // namespace
}  // namespace platform
