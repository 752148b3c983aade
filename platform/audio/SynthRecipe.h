#pragma once
// A recipe from which the synthesiser renders one sound clip. Recipes are data
// (resources/Sounds/<Name>.json); platform/audio/README.md describes the format.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

enum class Waveform { Sine, Square, Saw, Triangle, Noise, Voice };
enum class Sweep { Exponential, Linear };

/// Attack, decay and release in seconds; sustain is a level in [0, 1]. The release
/// ends at the end of the layer. `curve` raises the envelope to a power (1 = linear).
struct Envelope {
    float attack = 0.002f;
    float decay = 0.0f;
    float sustain = 1.0f;
    float release = 0.01f;
    float curve = 1.0f;
};

/// A sine modulator: for vibrato `depth` is semitones, for tremolo a fraction in [0, 1].
struct Modulation {
    float rate = 0.0f;
    float depth = 0.0f;
};

/// One syllable of a voice layer: a vowel sung at a gliding pitch, with optional
/// hiss (fricative noise) before and after it and a pause behind it.
struct Syllable {
    float length = 0.15f;
    float pitch = 140.0f;
    float pitchEnd = -1.0f;  // < 0: same as pitch
    std::string vowel = "a";
    std::string vowelEnd;  // empty: same as vowel
    float hiss = 0.0f;
    float hissEnd = 0.0f;
    float gap = 0.03f;
};

struct SynthLayer {
    Waveform wave = Waveform::Sine;
    float start = 0.0f;     // seconds into the clip
    float length = -1.0f;   // seconds; < 0: to the end of the clip (voice: its syllables)
    float freq = 0.0f;      // Hz; for noise a sample-and-hold rate, 0 = white noise
    float freqEnd = -1.0f;  // < 0: no sweep
    Sweep sweep = Sweep::Exponential;
    float duty = 0.5f;  // square only
    Modulation vibrato;
    Modulation tremolo;
    float gain = 1.0f;
    float pan = 0.0f;  // -1 left .. 1 right, stereo clips only
    Envelope envelope;
    float lowpass = 0.0f;  // Hz, 0 = off
    float lowpassEnd = -1.0f;
    float highpass = 0.0f;            // Hz, 0 = off
    int64_t seed = -1;                // < 0: derived from the recipe seed and the layer index
    std::vector<Syllable> syllables;  // voice only
};

struct Echo {
    float delay = 0.0f;     // seconds, 0 = off
    float feedback = 0.0f;  // [0, 0.95]
    float mix = 0.0f;       // [0, 1]
    float spread = 0.0f;    // extra delay of the right channel, stereo clips only
};

struct Distortion {
    float drive = 0.0f;  // 0 = off
    float mix = 1.0f;
};

/// Random clicks over the whole clip, like a bad radio line.
struct Crackle {
    float rate = 0.0f;  // clicks per second
    float gain = 0.0f;
};

struct SynthRecipe {
    std::string name;
    float length = 0.0f;  // seconds, required
    int channels = 1;
    float peak = 0.8f;  // the finished clip is scaled to this peak; 0 = leave as mixed
    int64_t seed = 1;
    std::vector<SynthLayer> layers;
    float lowpass = 0.0f;
    float highpass = 0.0f;
    Distortion distortion;
    Echo echo;
    Crackle crackle;
};

/// Bad recipe data. The message names the source (file) and the field,
/// e.g. "Sounds/Shot.json: layers[1].envelope.attack: expected a number >= 0".
class RecipeError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// Parses recipe JSON text; `source` names it in errors and becomes the default name.
/// Throws RecipeError on bad JSON, unknown fields, wrong types and values out of range.
SynthRecipe ParseSynthRecipe(const std::string& jsonText, const std::string& source);

/// Reads and parses a recipe file; the recipe's name defaults to the file's stem.
/// Throws RecipeError (also when the file cannot be read).
SynthRecipe LoadSynthRecipe(const std::string& path);

/// Formant frequencies (Hz) of a vowel name used by voice layers, or false if unknown.
bool VowelFormants(const std::string& vowel, float (&formants)[3]);

}  // namespace platform
