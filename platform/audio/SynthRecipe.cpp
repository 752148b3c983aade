/*
 * Turns a recipe's JSON text into a checked SynthRecipe, or throws RecipeError at the first fault,
 * so no half-filled recipe is returned. LoadSynthRecipe reads the file and ParseSynthRecipe walks
 * the top level, handing each layer to ParseLayer, which passes envelopes, modulations and
 * syllables to their own parsers. Every object gets its own FieldReader: the parser reads the
 * fields it knows, then calls Finish, which rejects whatever was not read.
 */
#include "platform/audio/SynthRecipe.h"

#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "platform/core/JsonText.h"
#include "platform/core/Storage.h"

namespace platform {

namespace {

using nlohmann::json;

constexpr float kInf = std::numeric_limits<float>::infinity();

std::string Describe(float min, float max) {
    std::ostringstream s;
    if (max == kInf) {
        s << "a number >= " << min;
    } else {
        s << "a number in [" << min << ", " << max << "]";
    }
    return s.str();
}

// Reads the fields of one JSON object, remembering which were read so that
// misspelt fields are reported instead of silently ignored.
class FieldReader {
  public:
    // Keeps references to the JSON object and the source name, so both must outlive the reader;
    // only the path is its own copy.
    FieldReader(const json& j, std::string path, const std::string& source)
        : j_(j), path_(std::move(path)), source_(source) {
        if (!j_.is_object()) Fail(path_.empty() ? "(top level)" : path_, "expected an object");
    }

    [[noreturn]] void Fail(const std::string& field, const std::string& what) const {
        throw RecipeError(source_ + ": " + field + ": " + what);
    }

    std::string FieldPath(const std::string& key) const { return path_.empty() ? key : path_ + "." + key; }

    // Does not mark the field as read. A field that is only tested with Has is still reported by
    // Finish.
    bool Has(const std::string& key) const { return j_.contains(key); }

    // Callers check Has first, since at() throws the JSON library's own exception, not a
    // RecipeError, for a missing key.
    const json& Get(const std::string& key) {
        seen_.insert(key);
        return j_.at(key);
    }

    // The range applies only to a value in the file; the default is returned unchecked.
    float Number(const std::string& key, float def, float min, float max = kInf) {
        if (!Has(key)) return def;
        const json& v = Get(key);
        if (!v.is_number()) Fail(FieldPath(key), "expected " + Describe(min, max));
        const float f = v.get<float>();
        // Written as a negated "in range" test so that NaN, which fails every comparison, is
        // refused too.
        if (!(f >= min && f <= max)) Fail(FieldPath(key), "expected " + Describe(min, max));
        return f;
    }

    float RequiredNumber(const std::string& key, float min, float max = kInf) {
        if (!Has(key)) Fail(FieldPath(key), "required field is missing");
        // The 0 default is never used, because the field is known to be present here.
        return Number(key, 0.0f, min, max);
    }

    int64_t Integer(const std::string& key, int64_t def, int64_t min, int64_t max) {
        if (!Has(key)) return def;
        const json& v = Get(key);
        // The JSON library stores 2.0 as a floating-point number, so it is refused although its
        // value is whole.
        if (!v.is_number_integer()) Fail(FieldPath(key), "expected a whole number");
        const int64_t i = v.get<int64_t>();
        if (i < min || i > max) {
            Fail(FieldPath(key),
                 "expected a whole number in [" + std::to_string(min) + ", " + std::to_string(max) + "]");
        }
        return i;
    }

    std::string String(const std::string& key, const std::string& def) {
        if (!Has(key)) return def;
        const json& v = Get(key);
        if (!v.is_string()) Fail(FieldPath(key), "expected a string");
        return v.get<std::string>();
    }

    // Must come after the last read: a field read later would still be missing from seen_ and be
    // reported as unknown.
    void Finish() const {
        for (auto it = j_.begin(); it != j_.end(); ++it) {
            if (!seen_.count(it.key())) Fail(FieldPath(it.key()), "unknown field");
        }
    }

  private:
    const json& j_;
    std::string path_;
    const std::string& source_;
    std::set<std::string> seen_;
};

Waveform ParseWave(FieldReader& r, const std::string& key) {
    const std::string w = r.String(key, "sine");
    if (w == "sine") return Waveform::Sine;
    if (w == "square") return Waveform::Square;
    if (w == "saw") return Waveform::Saw;
    if (w == "triangle") return Waveform::Triangle;
    if (w == "noise") return Waveform::Noise;
    if (w == "voice") return Waveform::Voice;
    // Fail never returns, so this path needs no return value.
    r.Fail(r.FieldPath(key), "unknown wave '" + w + "' (sine, square, saw, triangle, noise or voice)");
}

Envelope ParseEnvelope(const json& j, const std::string& path, const std::string& source) {
    FieldReader r(j, path, source);
    Envelope e;
    // Each read passes the field's present value as its default, so an omitted field keeps what
    // Envelope starts with.
    e.attack = r.Number("attack", e.attack, 0.0f);
    e.decay = r.Number("decay", e.decay, 0.0f);
    e.sustain = r.Number("sustain", e.sustain, 0.0f, 1.0f);
    e.release = r.Number("release", e.release, 0.0f);
    e.curve = r.Number("curve", e.curve, 0.1f, 10.0f);
    r.Finish();
    return e;
}

// The caller sets the depth limit to suit the use: 24 for vibrato, 1 for tremolo.
Modulation ParseModulation(const json& j, const std::string& path, const std::string& source,
                           float maxDepth) {
    FieldReader r(j, path, source);
    Modulation m;
    m.rate = r.RequiredNumber("rate", 0.0f, 2000.0f);
    m.depth = r.RequiredNumber("depth", 0.0f, maxDepth);
    r.Finish();
    return m;
}

std::string ParseVowel(FieldReader& r, const std::string& key, const std::string& def) {
    const std::string v = r.String(key, def);
    float f[3];
    // The formants are thrown away; the call only tests that the vowel is known.
    if (!v.empty() && !VowelFormants(v, f)) r.Fail(r.FieldPath(key), "unknown vowel '" + v + "'");
    return v;
}

Syllable ParseSyllable(const json& j, const std::string& path, const std::string& source) {
    FieldReader r(j, path, source);
    Syllable s;
    s.length = r.RequiredNumber("length", 0.01f, 5.0f);
    s.pitch = r.Number("pitch", s.pitch, 40.0f, 1000.0f);
    // Falls back to the pitch just read, so pitch must be read first: 200 with no pitchEnd stays
    // at 200. vowelEnd follows vowel the same way, while hissEnd has a default of its own.
    s.pitchEnd = r.Number("pitchEnd", s.pitch, 40.0f, 1000.0f);
    s.vowel = ParseVowel(r, "vowel", s.vowel);
    s.vowelEnd = ParseVowel(r, "vowelEnd", s.vowel);
    s.hiss = r.Number("hiss", s.hiss, 0.0f, 1.0f);
    s.hissEnd = r.Number("hissEnd", s.hissEnd, 0.0f, 1.0f);
    s.gap = r.Number("gap", s.gap, 0.0f, 2.0f);
    r.Finish();
    return s;
}

SynthLayer ParseLayer(const json& j, const std::string& path, const std::string& source, float clipLength) {
    FieldReader r(j, path, source);
    SynthLayer l;
    l.wave = ParseWave(r, "wave");
    l.start = r.Number("start", l.start, 0.0f);
    // In a clip of length 2, a start of 1.99 passes and 2 is refused.
    if (l.start >= clipLength) r.Fail(r.FieldPath("start"), "starts at or after the end of the clip");
    l.length = r.Number("length", l.length, 0.001f);
    const bool tonal = l.wave != Waveform::Noise && l.wave != Waveform::Voice;
    if (tonal) {
        l.freq = r.RequiredNumber("freq", 1.0f, 20000.0f);
    } else if (l.wave == Waveform::Noise) {
        // Noise may leave freq out; it is then 0, which the sweep check below treats as not given.
        l.freq = r.Number("freq", 0.0f, 0.0f, 44100.0f);
    }
    // For a voice these fields are never read, so Finish reports a freq, freqEnd or sweep there as
    // unknown. The same happens to duty on any wave but square, and to syllables on any wave but
    // voice.
    if (l.wave != Waveform::Voice) {
        l.freqEnd = r.Number("freqEnd", l.freqEnd, 1.0f, 44100.0f);
        // Only noise can get here with freq 0, since the tonal waves need at least 1.
        if (r.Has("freqEnd") && l.freq == 0.0f) r.Fail(r.FieldPath("freqEnd"), "a sweep needs 'freq'");
        const std::string sweep = r.String("sweep", "exp");
        if (sweep == "exp") {
            l.sweep = Sweep::Exponential;
        } else if (sweep == "linear") {
            l.sweep = Sweep::Linear;
        } else {
            r.Fail(r.FieldPath("sweep"), "expected 'exp' or 'linear'");
        }
    }
    if (l.wave == Waveform::Square) l.duty = r.Number("duty", l.duty, 0.01f, 0.99f);
    if (r.Has("vibrato"))
        l.vibrato = ParseModulation(r.Get("vibrato"), r.FieldPath("vibrato"), source, 24.0f);
    if (r.Has("tremolo")) l.tremolo = ParseModulation(r.Get("tremolo"), r.FieldPath("tremolo"), source, 1.0f);
    l.gain = r.Number("gain", l.gain, 0.0f, 16.0f);
    l.pan = r.Number("pan", l.pan, -1.0f, 1.0f);
    if (r.Has("envelope")) l.envelope = ParseEnvelope(r.Get("envelope"), r.FieldPath("envelope"), source);
    l.lowpass = r.Number("lowpass", l.lowpass, 0.0f, 22050.0f);
    l.lowpassEnd = r.Number("lowpassEnd", l.lowpassEnd, 1.0f, 22050.0f);
    if (r.Has("lowpassEnd") && l.lowpass == 0.0f)
        r.Fail(r.FieldPath("lowpassEnd"), "a filter sweep needs 'lowpass'");
    l.highpass = r.Number("highpass", l.highpass, 0.0f, 22050.0f);
    l.seed = r.Integer("seed", l.seed, 0, std::numeric_limits<int32_t>::max());
    if (l.wave == Waveform::Voice) {
        if (!r.Has("syllables")) r.Fail(r.FieldPath("syllables"), "required for wave 'voice'");
        const json& syl = r.Get("syllables");
        if (!syl.is_array() || syl.empty()) r.Fail(r.FieldPath("syllables"), "expected a non-empty array");
        for (size_t i = 0; i < syl.size(); ++i) {
            // The path grows with each level, so a bad pitch in the first layer's second syllable
            // is reported as "layers[0].syllables[1].pitch".
            l.syllables.push_back(
                ParseSyllable(syl[i], r.FieldPath("syllables") + "[" + std::to_string(i) + "]", source));
        }
    }
    r.Finish();
    return l;
}

}  // namespace

bool VowelFormants(const std::string& vowel, float (&f)[3]) {
    struct Entry {
        const char* name;
        float f1, f2, f3;
    };
    // Rough formants of an adult male voice.
    static constexpr Entry kVowels[] = {
        {"a", 750, 1200, 2500}, {"e", 500, 1800, 2500},  {"i", 300, 2250, 3000},  {"o", 500, 850, 2450},
        {"u", 330, 800, 2300},  {"ae", 660, 1700, 2400}, {"uh", 600, 1150, 2450}, {"er", 480, 1350, 1700},
        {"m", 280, 1000, 2200}, {"n", 280, 1700, 2600},
    };
    // The match is exact, case included. For an unknown vowel f is left untouched.
    for (const Entry& e : kVowels) {
        if (vowel == e.name) {
            f[0] = e.f1;
            f[1] = e.f2;
            f[2] = e.f3;
            return true;
        }
    }
    return false;
}

SynthRecipe ParseSynthRecipe(const std::string& jsonText, const std::string& source) {
    json j;
    try {
        j = ParseJsonText(jsonText);
    } catch (const JsonTextError& e) {
        // Rethrown as RecipeError, so a caller such as SoundBank::QueueFolder has one type to
        // catch for both bad JSON and bad fields.
        throw RecipeError(source + ": invalid JSON: " + e.what());
    }
    FieldReader r(j, "", source);
    SynthRecipe rec;
    // source also supplies the default name: "Sounds/Hit.json" gives "Hit".
    rec.name = r.String("name", std::filesystem::path(source).stem().string());
    // Read before the layers, because ParseLayer checks each layer's start against it.
    rec.length = r.RequiredNumber("length", 0.001f, 30.0f);
    rec.channels = static_cast<int>(r.Integer("channels", rec.channels, 1, 2));
    rec.peak = r.Number("peak", rec.peak, 0.0f, 1.0f);
    rec.seed = r.Integer("seed", rec.seed, 0, std::numeric_limits<int32_t>::max());
    rec.lowpass = r.Number("lowpass", rec.lowpass, 0.0f, 22050.0f);
    rec.highpass = r.Number("highpass", rec.highpass, 0.0f, 22050.0f);
    if (!r.Has("layers")) r.Fail("layers", "required field is missing");
    const json& layers = r.Get("layers");
    if (!layers.is_array() || layers.empty()) r.Fail("layers", "expected a non-empty array");
    for (size_t i = 0; i < layers.size(); ++i) {
        rec.layers.push_back(ParseLayer(layers[i], "layers[" + std::to_string(i) + "]", source, rec.length));
    }
    if (r.Has("distortion")) {
        // The outer reader only knows that "distortion" was read; fields inside it are checked by
        // this reader's own Finish. Echo and crackle work the same way.
        FieldReader d(r.Get("distortion"), "distortion", source);
        rec.distortion.drive = d.RequiredNumber("drive", 0.0f, 100.0f);
        rec.distortion.mix = d.Number("mix", rec.distortion.mix, 0.0f, 1.0f);
        d.Finish();
    }
    if (r.Has("echo")) {
        FieldReader e(r.Get("echo"), "echo", source);
        rec.echo.delay = e.RequiredNumber("delay", 0.001f, 2.0f);
        // These defaults count only when an echo object is present; without one, rec.echo stays as
        // SynthRecipe sets it up.
        rec.echo.feedback = e.Number("feedback", 0.3f, 0.0f, 0.95f);
        rec.echo.mix = e.Number("mix", 0.3f, 0.0f, 1.0f);
        rec.echo.spread = e.Number("spread", 0.0f, 0.0f, 1.0f);
        e.Finish();
    }
    if (r.Has("crackle")) {
        FieldReader c(r.Get("crackle"), "crackle", source);
        rec.crackle.rate = c.RequiredNumber("rate", 0.0f, 5000.0f);
        rec.crackle.gain = c.RequiredNumber("gain", 0.0f, 4.0f);
        c.Finish();
    }
    r.Finish();
    return rec;
}

SynthRecipe LoadSynthRecipe(const std::string& path) {
    std::string text, why;
    // The reason given by ReadTextFile becomes the whole message, so an unreadable file reaches
    // callers as a RecipeError like any other fault.
    if (!ReadTextFile(path, text, kMaxDataFileBytes, &why)) throw RecipeError(why);
    return ParseSynthRecipe(text, path);
}

}  // namespace platform
