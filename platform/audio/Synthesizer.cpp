/*
 * Turns a recipe into interleaved float samples. Each layer is rendered alone into a mono buffer
 * by RenderSource or RenderVoice, shaped in place by ShapeLayer, then added with its pan gains to
 * the shared mix. The finished mix is levelled and passes through crackle, the per-channel
 * effects, a final scaling and a closing fade, and that order affects the sound. Noise comes from
 * Rng objects seeded from recipe values, so adding, removing or moving a draw changes the samples
 * of existing clips.
 */
#include "platform/audio/Synthesizer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kRate = kAudioSampleRate;

// Small deterministic generator for noise and crackle.
class Rng {
  public:
    // Xorshift can never leave a state of zero, so the lowest bit is forced on: seed 0 starts from
    // state 1.
    explicit Rng(uint64_t seed) : s_(static_cast<uint32_t>(seed * 2654435761u) | 1u) {}
    uint32_t NextU32() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return s_;
    }
    // Keeps the top 24 bits, which a float holds exactly. The largest result is 16777215/16777216,
    // whereas converting all 32 bits could round up to 1.
    float Uniform() { return static_cast<float>(NextU32() >> 8) * (1.0f / 16777216.0f); }  // [0, 1)
    float Signed() { return Uniform() * 2.0f - 1.0f; }                                     // [-1, 1)

  private:
    uint32_t s_;
};

// Band-limits the jump of a saw or square edge (polynomial approximation of a
// band-limited step), which keeps high pitches from aliasing into hiss.
double PolyBlep(double t, double dt) {
    // `t` is the phase since the edge and `dt` the phase step per sample, so only samples within
    // one step of the edge are changed. At t = 0 the result is -1, which puts a saw at 2 * 0 - 1 +
    // 1 = 0, the middle of its jump.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// sin(2 pi x) for x in [0, 1) from a table with linear interpolation: plenty
// accurate for sound (error below 1e-6) and much cheaper than std::sin per sample.
class SineTable {
  public:
    static constexpr int kSize = 4096;
    SineTable() {
        // The extra entry at index kSize closes the turn, so interpolating from the last cell can
        // read i + 1 without wrapping.
        for (int i = 0; i <= kSize; ++i) table_[static_cast<size_t>(i)] = std::sin(kTwoPi * i / kSize);
    }
    double operator()(double x) const {
        // Only the fraction of a turn counts, so callers may pass a growing rate * time: 1.25
        // becomes 0.25 and reads entry 1024.
        x -= std::floor(x);
        const double pos = x * kSize;
        const int i = static_cast<int>(pos);
        const double frac = pos - i;
        return table_[static_cast<size_t>(i)] +
               frac * (table_[static_cast<size_t>(i) + 1] - table_[static_cast<size_t>(i)]);
    }

  private:
    double table_[kSize + 1];
};

const SineTable& Sin2Pi() {
    static const SineTable table;
    return table;
}

// Step size for `y += c * (x - y)`: 0 Hz gives 0 and high cutoffs approach 1. At 44100 Hz a cutoff
// of 2500 Hz gives about 0.30.
double OnePoleCoefficient(double cutoff) { return 1.0 - std::exp(-kTwoPi * cutoff / kRate); }

int ToFrames(double seconds) { return static_cast<int>(std::lround(seconds * kRate)); }

// Constant-peak band-pass biquad, used for the formants of voice layers.
struct BandPass {
    // Coefficients are already divided by a0, and b1 is absent because it is zero for this filter.
    // Tune leaves the history in x1 to y2 alone, so a filter can be retuned while it sounds.
    double b0 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    void Tune(double freq, double bandwidth) {
        // The cap keeps w below pi, where the filter stays stable.
        const double w = kTwoPi * std::min(freq, kRate * 0.45) / kRate;
        const double q = std::max(0.5, freq / bandwidth);
        const double alpha = std::sin(w) / (2.0 * q);
        const double a0 = 1.0 + alpha;
        b0 = alpha / a0;
        b2 = -alpha / a0;
        a1 = -2.0 * std::cos(w) / a0;
        a2 = (1.0 - alpha) / a0;
    }
    double Process(double x) {
        const double y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

float EnvelopeAt(const Envelope& e, double t, double length) {
    double v;
    // A zero attack or decay makes its test fail, so neither division can be by zero. With attack
    // 0.01, decay 0.1 and sustain 0.5, t = 0.06 gives 1 - 0.5 * 0.05 / 0.1 = 0.75.
    if (t < e.attack) {
        v = t / e.attack;
    } else if (t < e.attack + e.decay) {
        v = 1.0 - (1.0 - e.sustain) * (t - e.attack) / e.decay;
    } else {
        v = e.sustain;
    }
    const double untilEnd = length - t;
    if (untilEnd <= 0.0) return 0.0f;
    // The release scales whatever level was reached, so it also works when it begins during the
    // attack or decay.
    if (untilEnd < e.release) v *= untilEnd / e.release;
    // Applied last, so the curve bends the release too; a level of 0.5 with curve 2 becomes 0.25.
    // The clamp keeps pow from returning NaN for a negative base.
    if (e.curve != 1.0f) v = std::pow(std::max(0.0, v), static_cast<double>(e.curve));
    return static_cast<float>(v);
}

// Oscillator or noise source of a layer, before envelope and filters.
void RenderSource(const SynthLayer& l, std::vector<float>& buf, Rng& rng) {
    const int n = static_cast<int>(buf.size());
    const bool sweep = l.freqEnd > 0.0f && l.freq > 0.0f;
    const double f0 = l.freq;
    const double f1 = sweep ? l.freqEnd : l.freq;
    // There are n - 1 steps between n samples, so the last one lands on f1. The sweep spans the
    // buffer actually rendered, not the layer's nominal length.
    const double expStep = sweep && n > 1 ? std::pow(f1 / f0, 1.0 / (n - 1)) : 1.0;
    const double linStep = sweep && n > 1 ? (f1 - f0) / (n - 1) : 0.0;
    const SineTable& sine = Sin2Pi();
    double freq = f0;
    double phase = 0.0;
    // Drawn for every waveform, so even white noise starts with the generator's second value.
    float held = rng.Signed();
    for (int i = 0; i < n; ++i) {
        double f = freq;
        if (l.vibrato.depth > 0.0f) {
            const double semis = l.vibrato.depth * sine(l.vibrato.rate * i / kRate);
            // Vibrato bends only this sample's step and leaves `freq` to the sweep. A swing of 12
            // semitones doubles the frequency.
            f *= std::exp2(semis / 12.0);
        }
        // With at most half a cycle per sample, a single subtraction is enough to wrap the phase
        // below.
        const double dt = std::min(f / kRate, 0.5);
        double v = 0.0;
        switch (l.wave) {
            case Waveform::Sine:
                v = sine(phase);
                break;
            case Waveform::Square: {
                v = phase < l.duty ? 1.0 : -1.0;
                v += PolyBlep(phase, dt);
                // `shifted` is the phase since the falling edge: with duty 0.25, phase 0.25 gives
                // 1.0 and wraps to 0. The rising edge adds its correction and the falling edge
                // subtracts it.
                double shifted = phase + 1.0 - l.duty;
                if (shifted >= 1.0) shifted -= 1.0;
                v -= PolyBlep(shifted, dt);
                break;
            }
            case Waveform::Saw:
                v = 2.0 * phase - 1.0 - PolyBlep(phase, dt);
                break;
            case Waveform::Triangle:
                // No edge correction here, since a triangle has corners but no jumps.
                v = phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase;
                break;
            case Waveform::Noise:
                if (l.freq <= 0.0f) {
                    v = rng.Signed();
                } else {
                    v = held;
                }
                break;
            case Waveform::Voice:
                break;
        }
        buf[static_cast<size_t>(i)] = static_cast<float>(v);
        phase += dt;
        if (phase >= 1.0) {
            phase -= 1.0;
            // Each wrap picks the next held noise value, so at 4410 Hz a value lasts about 10
            // samples.
            held = rng.Signed();
        }
        freq = l.sweep == Sweep::Exponential ? freq * expStep : freq + linStep;
    }
}

double Lerp(double a, double b, double u) { return a + (b - a) * u; }

int VoiceFrames(const SynthLayer& l) {
    int frames = 0;
    // Rounds each syllable's sum once, while RenderVoice rounds the four parts separately, so the
    // two totals can differ slightly. RenderVoice stops at the buffer's end, and unfilled samples
    // stay zero.
    for (const Syllable& s : l.syllables) frames += ToFrames(s.hiss + s.length + s.hissEnd + s.gap);
    return frames;
}

// A voice: a buzzing glottal source through three formant filters, with hiss
// standing in for consonants. Formants and pitch glide across each syllable.
void RenderVoice(const SynthLayer& l, std::vector<float>& buf, Rng& rng) {
    static constexpr double kBandwidth[3] = {90.0, 130.0, 180.0};
    static constexpr double kFormantGain[3] = {1.0, 0.6, 0.3};
    // Filters, phase and drift live outside the syllable loop, so one syllable continues from the
    // state the last one left.
    BandPass formant[3];
    double hissLp = 0.0;
    const double hissCoef = OnePoleCoefficient(2500.0);
    double phase = 0.0;
    double drift = 0.0;
    size_t pos = 0;
    for (const Syllable& s : l.syllables) {
        float fa[3], fb[3];
        VowelFormants(s.vowel, fa);
        VowelFormants(s.vowelEnd.empty() ? s.vowel : s.vowelEnd, fb);
        const int hissIn = ToFrames(s.hiss);
        const int voiced = ToFrames(s.length);
        const int hissOut = ToFrames(s.hissEnd);
        const int total = hissIn + voiced + hissOut + ToFrames(s.gap);
        // Fades last 20 ms (882 frames) but at most 30% of the vowel, so fade-in and fade-out
        // never overlap: 1000 voiced frames get 300 each.
        const double ramp = std::min(0.02 * kRate, voiced * 0.3);
        const double pitchOctaves = std::log2(static_cast<double>(s.pitchEnd) / s.pitch);
        for (int i = 0; i < total && pos < buf.size(); ++i, ++pos) {
            double out = 0.0;
            // Hiss before and after the vowel: high-passed noise with a soft swell.
            double hissAmp = 0.0;
            if (i < hissIn) {
                hissAmp = std::sin(std::numbers::pi * i / hissIn);
            } else if (i >= hissIn + voiced && i < hissIn + voiced + hissOut) {
                hissAmp = std::sin(std::numbers::pi * (i - hissIn - voiced) / hissOut);
            }
            // Drawn on every frame, even in pauses, which keeps the hiss filter running. The same
            // value adds breath to the glottal source.
            const double noise = rng.Signed();
            hissLp += hissCoef * (noise - hissLp);
            out += 0.35 * hissAmp * (noise - hissLp);

            const int v = i - hissIn;
            if (v >= 0 && v < voiced) {
                const double u = voiced > 1 ? static_cast<double>(v) / (voiced - 1) : 0.0;
                // Tuning needs a sine and a cosine per filter, so it runs every 32 frames (0.73
                // ms). Zero is a multiple of 32, so each vowel is tuned before its first sample.
                if (v % 32 == 0) {
                    for (int k = 0; k < 3; ++k) formant[k].Tune(Lerp(fa[k], fb[k], u), kBandwidth[k]);
                    // Moves a fifth of the way to a random target, so the pitch wanders smoothly
                    // and stays within 1.5%.
                    drift += 0.2 * (rng.Signed() * 0.015 - drift);
                }
                const double pitch = s.pitch * std::exp2(pitchOctaves * u) * (1.0 + drift);
                const double dt = pitch / kRate;
                const double glottal = 2.0 * phase - 1.0 - PolyBlep(phase, dt) + 0.08 * noise;
                phase += dt;
                if (phase >= 1.0) phase -= 1.0;
                double amp = 1.0;
                if (v < ramp) amp = v / ramp;
                if (voiced - v < ramp) amp = std::min(amp, (voiced - v) / ramp);
                double sum = 0.0;
                for (int k = 0; k < 3; ++k) sum += kFormantGain[k] * formant[k].Process(glottal);
                out += amp * sum * 2.5;
            } else {
                // Silence lets the resonances die down between vowels; their output is dropped.
                for (int k = 0; k < 3; ++k) formant[k].Process(0.0);
            }
            buf[pos] = static_cast<float>(out);
        }
    }
}

// Envelope, tremolo, gain and the layer's own filters, in place.
void ShapeLayer(const SynthLayer& l, std::vector<float>& buf, int layerFrames) {
    const int n = static_cast<int>(buf.size());
    // Uses the nominal length, not the buffer's, so a layer cut off by the clip's end keeps its
    // envelope timing instead of releasing early.
    const double length = static_cast<double>(layerFrames) / kRate;
    const bool isVoice = l.wave == Waveform::Voice;
    double lp = 0.0, lp2 = 0.0, hpState = 0.0;
    double lpCoef = l.lowpass > 0.0f ? OnePoleCoefficient(l.lowpass) : 1.0;
    const double hpCoef = l.highpass > 0.0f ? OnePoleCoefficient(l.highpass) : 0.0;
    const bool lpSweep = l.lowpass > 0.0f && l.lowpassEnd > 0.0f;
    const SineTable& sine = Sin2Pi();
    // The envelope is exact every kStep frames and straight in between (0.36 ms).
    constexpr int kStep = 16;
    // Voice layers skip the envelope because RenderVoice fades each syllable itself.
    double envNow = isVoice ? 1.0 : EnvelopeAt(l.envelope, 0.0, length);
    double envNext = envNow;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        if (!isVoice && i % kStep == 0) {
            envNow = envNext;
            envNext = EnvelopeAt(l.envelope, static_cast<double>(i + kStep) / kRate, length);
        }
        double x = buf[static_cast<size_t>(i)];
        if (l.lowpass > 0.0f) {
            if (lpSweep && i % 16 == 0) {
                const double u = layerFrames > 1 ? static_cast<double>(i) / (layerFrames - 1) : 0.0;
                // The cutoff moves by equal ratios: from 8000 to 500 Hz it passes 2000 Hz half
                // way.
                lpCoef = OnePoleCoefficient(l.lowpass *
                                            std::pow(static_cast<double>(l.lowpassEnd) / l.lowpass, u));
            }
            // Two one-pole stages: 12 dB per octave, enough to really darken noise.
            lp += lpCoef * (x - lp);
            lp2 += lpCoef * (lp - lp2);
            x = lp2;
        }
        if (l.highpass > 0.0f) {
            // hpState follows the slow part of the signal, and subtracting it leaves the highs.
            hpState += hpCoef * (x - hpState);
            x -= hpState;
        }
        double amp = l.gain;
        if (!isVoice) amp *= envNow + (envNext - envNow) * (i % kStep) / kStep;
        if (l.tremolo.depth > 0.0f) {
            // The quarter-turn offset starts tremolo at full level, and it only ever lowers it:
            // depth 0.4 moves between 1 and 0.6.
            amp *= 1.0 - l.tremolo.depth * (0.5 - 0.5 * sine(l.tremolo.rate * t + 0.25));
        }
        buf[static_cast<size_t>(i)] = static_cast<float>(x * amp);
    }
}

// A cheap rational stand-in for tanh: odd, monotonic, flat at ±1 from |x| = 3.
double SoftSaturate(double x) {
    // At x = 3 the fraction is 3 * 36 / 108 = 1, so the clamp joins it without a step.
    if (x >= 3.0) return 1.0;
    if (x <= -3.0) return -1.0;
    const double x2 = x * x;
    return x * (27.0 + x2) / (27.0 + 9.0 * x2);
}

void ScaleToPeak(std::vector<float>& s, float target) {
    float peak = 0.0f;
    for (float v : s) peak = std::max(peak, std::fabs(v));
    // Silence has no peak to scale and would divide by zero. Otherwise one gain serves all
    // channels, which preserves the stereo balance.
    if (peak <= 1e-9f) return;
    const float k = target / peak;
    for (float& v : s) v *= k;
}

// Clip-wide effects on one channel of `mix` (interleaved with `channels`).
void MasterChannel(const SynthRecipe& r, std::vector<float>& mix, int channels, int ch, int frames) {
    std::vector<float> x(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) x[static_cast<size_t>(i)] = mix[static_cast<size_t>(i) * channels + ch];

    if (r.distortion.drive > 0.0f) {
        const double drive = r.distortion.drive;
        // Keeps an input of 1 at 1 for any drive. With drive 3, an input of 0.5 rises to about
        // 0.93.
        const double norm = 1.0 / SoftSaturate(drive);
        for (float& v : x) {
            const double d = SoftSaturate(drive * v) * norm;
            v = static_cast<float>(Lerp(v, d, r.distortion.mix));
        }
    }
    // Filtering after the distortion also tames the harmonics it added.
    if (r.highpass > 0.0f || r.lowpass > 0.0f) {
        const double lpc = r.lowpass > 0.0f ? OnePoleCoefficient(r.lowpass) : 1.0;
        const double hpc = r.highpass > 0.0f ? OnePoleCoefficient(r.highpass) : 0.0;
        double lp = 0.0, lp2 = 0.0, hp = 0.0;
        for (float& v : x) {
            double y = v;
            if (r.lowpass > 0.0f) {  // two poles: a steeper band edge for the whole clip
                lp += lpc * (y - lp);
                lp2 += lpc * (lp - lp2);
                y = lp2;
            }
            if (r.highpass > 0.0f) {
                hp += hpc * (y - hp);
                y -= hp;
            }
            v = static_cast<float>(y);
        }
    }
    if (r.echo.delay > 0.0f && r.echo.mix > 0.0f) {
        // At least one frame, so the loop reads only wet samples it has already written.
        const int d = std::max(1, ToFrames(r.echo.delay + (ch == 1 ? r.echo.spread : 0.0f)));
        std::vector<float> wet(x.size());
        for (int i = 0; i < frames; ++i) {
            const size_t k = static_cast<size_t>(i);
            const float back = i >= d ? wet[k - static_cast<size_t>(d)] : 0.0f;
            // Must come before x[k] changes, or the echo mix would feed back as well. Mix 0.5 with
            // feedback 0.4 gives repeats of 0.5, 0.2 and 0.08.
            wet[k] = x[k] + r.echo.feedback * back;
            x[k] += r.echo.mix * back;
        }
    }
    for (int i = 0; i < frames; ++i) mix[static_cast<size_t>(i) * channels + ch] = x[static_cast<size_t>(i)];
}

void AddCrackle(const SynthRecipe& r, std::vector<float>& mix, int channels, int frames) {
    // A generator of its own keeps the clicks the same when layers are added or removed.
    Rng rng(static_cast<uint64_t>(r.seed) * 31 + 17);
    const double chance = r.crackle.rate / kRate;
    double click = 0.0;
    for (int i = 0; i < frames; ++i) {
        // At most one click starts per frame, and it replaces one still ringing. A rate of 20
        // gives a chance of about 0.00045.
        if (rng.Uniform() < chance) {
            click = r.crackle.gain * (0.3 + 0.7 * rng.Uniform()) * (rng.Uniform() < 0.5 ? -1.0 : 1.0);
        }
        if (std::fabs(click) < 1e-4) continue;
        const double v = click * rng.Signed();
        for (int c = 0; c < channels; ++c)
            mix[static_cast<size_t>(i) * channels + c] += static_cast<float>(v);
        click *= 0.93;  // each click rings out over a couple of milliseconds
    }
}

}  // namespace

AudioClip Synthesize(const SynthRecipe& recipe) {
    AudioClip clip;
    clip.name = recipe.name;
    clip.channels = recipe.channels;
    const int frames = std::max(1, ToFrames(recipe.length));
    const int ch = recipe.channels;
    std::vector<float>& mix = clip.samples;
    mix.assign(static_cast<size_t>(frames) * ch, 0.0f);

    for (size_t li = 0; li < recipe.layers.size(); ++li) {
        const SynthLayer& l = recipe.layers[li];
        const int startFrame = ToFrames(l.start);
        if (startFrame >= frames) continue;
        int layerFrames;
        if (l.length > 0.0f) {
            layerFrames = ToFrames(l.length);
        } else if (l.wave == Waveform::Voice) {
            layerFrames = VoiceFrames(l);
        } else {
            layerFrames = frames - startFrame;
        }
        // `n` is what gets rendered, while layerFrames stays nominal for ShapeLayer's timing.
        int n = std::min(layerFrames, frames - startFrame);
        // A layer that decays to silence without sustain is not rendered past that point.
        if (l.wave != Waveform::Voice && l.envelope.sustain == 0.0f) {
            n = std::min(n, ToFrames(l.envelope.attack + l.envelope.decay) + 1);
        }
        if (n <= 0) continue;
        const uint64_t seed =
            l.seed >= 0 ? static_cast<uint64_t>(l.seed) : static_cast<uint64_t>(recipe.seed) * 7919u + li + 1;
        Rng rng(seed);
        std::vector<float> buf(static_cast<size_t>(n));
        if (l.wave == Waveform::Voice) {
            RenderVoice(l, buf, rng);
        } else {
            RenderSource(l, buf, rng);
        }
        ShapeLayer(l, buf, layerFrames);
        // Constant-power pan for stereo clips; mono clips ignore pan.
        const double angle = (l.pan + 1.0) * std::numbers::pi / 4.0;
        // The factor sqrt2 brings a centred layer to gain 1 on both sides, as in mono; hard left
        // gives about 1.41 and 0.
        const float gl = ch == 2 ? static_cast<float>(std::cos(angle) * std::numbers::sqrt2) : 1.0f;
        const float gr = ch == 2 ? static_cast<float>(std::sin(angle) * std::numbers::sqrt2) : 1.0f;
        for (int i = 0; i < n; ++i) {
            const size_t o = static_cast<size_t>(startFrame + i) * ch;
            const float v = buf[static_cast<size_t>(i)];
            mix[o] += v * gl;
            if (ch == 2) mix[o + 1] += v * gr;
        }
    }

    // Distortion and crackle act on a mix of known level, whatever the layer gains.
    if (recipe.distortion.drive > 0.0f || recipe.crackle.rate > 0.0f) ScaleToPeak(mix, 1.0f);
    // Added before the channel effects, so clicks are distorted, filtered and echoed with the
    // rest.
    if (recipe.crackle.rate > 0.0f && recipe.crackle.gain > 0.0f) AddCrackle(recipe, mix, ch, frames);
    for (int c = 0; c < ch; ++c) MasterChannel(recipe, mix, ch, c, frames);
    // Comes after the effects because filters and echo change the level.
    if (recipe.peak > 0.0f) ScaleToPeak(mix, recipe.peak);

    // A short fade at the very end, so a clip cut off mid-tail does not click.
    const int fade = std::min(frames, ToFrames(0.004));
    // Counts back from the last frame, which becomes exactly zero; the fade covers 176 frames at
    // 44100 Hz.
    for (int i = 0; i < fade; ++i) {
        const float k = static_cast<float>(i) / static_cast<float>(fade);
        for (int c = 0; c < ch; ++c) mix[static_cast<size_t>(frames - 1 - i) * ch + c] *= k;
    }
    return clip;
}

}  // namespace platform
