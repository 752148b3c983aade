/*
 * Pins down how recipe JSON becomes a SynthRecipe and how bad input is refused. One test parses a
 * recipe with mixed layers and checks given values beside defaults. A table of faulty recipes then
 * runs through a single parameterised test, which expects a RecipeError that starts with the
 * file's path and names the field. The last test expects the same error type when the file itself
 * cannot be found.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include "platform/audio/SynthRecipe.h"

namespace platform {
namespace {

// The JSON is passed in as text, so the path need not exist; the recipe takes its name from it,
// "Sounds/Test.json" giving "Test".
TEST(SynthRecipe, ParsesFieldsAndKeepsDefaults) {
    const SynthRecipe r = ParseSynthRecipe(R"({
        "length": 0.5, "channels": 2, "seed": 9,
        "layers": [
          { "wave": "square", "freq": 440, "freqEnd": 220, "sweep": "linear", "duty": 0.25,
            "envelope": { "attack": 0.01, "sustain": 0.5 }, "pan": -1 },
          { "wave": "noise" },
          { "wave": "voice", "syllables": [ { "length": 0.2, "vowel": "o", "vowelEnd": "i", "hiss": 0.05 } ] }
        ],
        "echo": { "delay": 0.1 }
    })",
                                           "Sounds/Test.json");
    EXPECT_EQ(r.name, "Test");
    EXPECT_FLOAT_EQ(r.length, 0.5f);
    EXPECT_EQ(r.channels, 2);
    EXPECT_EQ(r.seed, 9);
    // ASSERT rather than EXPECT, because the lines below index the layers and would read past the
    // end if one were missing.
    ASSERT_EQ(r.layers.size(), 3u);
    const SynthLayer& sq = r.layers[0];
    EXPECT_EQ(sq.wave, Waveform::Square);
    EXPECT_EQ(sq.sweep, Sweep::Linear);
    EXPECT_FLOAT_EQ(sq.freqEnd, 220.0f);
    EXPECT_FLOAT_EQ(sq.duty, 0.25f);
    EXPECT_FLOAT_EQ(sq.envelope.attack, 0.01f);
    EXPECT_FLOAT_EQ(sq.envelope.sustain, 0.5f);
    // Compared with a default Envelope instead of a number, so the default can be retuned without
    // touching this test. It also shows that a partly filled envelope keeps the defaults of the
    // fields left out.
    EXPECT_FLOAT_EQ(sq.envelope.release, Envelope{}.release);
    EXPECT_FLOAT_EQ(sq.pan, -1.0f);
    EXPECT_EQ(r.layers[1].wave, Waveform::Noise);
    EXPECT_FLOAT_EQ(r.layers[1].freq, 0.0f);  // white noise
    ASSERT_EQ(r.layers[2].syllables.size(), 1u);
    EXPECT_EQ(r.layers[2].syllables[0].vowelEnd, "i");
    // Without a pitchEnd the syllable holds its starting pitch, so the default depends on another
    // field and is not a constant.
    EXPECT_FLOAT_EQ(r.layers[2].syllables[0].pitchEnd, r.layers[2].syllables[0].pitch);
    EXPECT_FLOAT_EQ(r.echo.delay, 0.1f);
    EXPECT_GT(r.echo.mix, 0.0f);  // an echo that is asked for is heard by default
}

// One faulty recipe and the text its error must contain. Both pointers refer to string literals,
// which live as long as the program, so copying a case is cheap and leaves nothing dangling.
struct BadRecipe {
    const char* json;
    const char* field;  // the message must name this field
};

// Keeps the case names that test listings show short and readable.
void PrintTo(const BadRecipe& b, std::ostream* os) {
    // Letters, digits, dots and brackets stay, spaces become underscores and the rest is dropped:
    // "layers[0].freq: required" prints as "layers[0].freq_required".
    for (const char* c = b.field; *c; ++c) {
        // The cast is needed because isalnum is undefined for negative values, which a plain char
        // may hold.
        if (std::isalnum(static_cast<unsigned char>(*c)) || *c == '.' || *c == '[' || *c == ']')
            *os << *c;
        else if (*c == ' ')
            *os << '_';
    }
}

// An empty fixture that only carries the parameter; each BadRecipe in the list below becomes a
// test of its own.
class SynthRecipeErrors : public ::testing::TestWithParam<BadRecipe> {};

TEST_P(SynthRecipeErrors, NameFileAndField) {
    try {
        ParseSynthRecipe(GetParam().json, "Sounds/Bad.json");
        // Reached only when the parser accepts the recipe. An exception of another type passes the
        // catch below and is reported by GoogleTest as a failure.
        FAIL() << "accepted: " << GetParam().json;
    } catch (const RecipeError& e) {
        const std::string msg = e.what();
        // Searching backwards from position 0 can match only at the very start, so this is a
        // "starts with" check.
        EXPECT_EQ(msg.rfind("Sounds/Bad.json: ", 0), 0u) << msg;
        // A substring is enough, so a case may give just the field's path, such as
        // "layers[0].start", and leave the wording of the message free.
        EXPECT_NE(msg.find(GetParam().field), std::string::npos) << msg;
    }
}

// Paths in the expected text count from 0, so the unknown wave in the second layer is
// "layers[1].wave". Some cases are wrong only in combination: a start of 0.3 in a sound 0.2 long,
// a freqEnd on noise that has no freq, a lowpassEnd without a lowpass. The misspelt "atack" and
// the unsupported "reverb" must be refused rather than ignored, or a typing error would silently
// change a sound. When adding a rule to the parser, add its case here.
INSTANTIATE_TEST_SUITE_P(
    Cases, SynthRecipeErrors,
    ::testing::Values(
        BadRecipe{R"({ "length": 0.2, )", "invalid JSON"}, BadRecipe{R"([1, 2])", "expected an object"},
        BadRecipe{R"({ "layers": [ { "wave": "sine", "freq": 440 } ] })", "length: required"},
        BadRecipe{R"({ "length": "long", "layers": [ { "wave": "sine", "freq": 1 } ] })",
                  "length: expected a number"},
        BadRecipe{R"({ "length": 0.2 })", "layers: required"},
        BadRecipe{R"({ "length": 0.2, "layers": [] })", "layers: expected a non-empty array"},
        BadRecipe{R"({ "length": 0.2, "channels": 3, "layers": [ { "freq": 1 } ] })",
                  "channels: expected a whole number in [1, 2]"},
        BadRecipe{R"({ "length": 0.2, "layers": [ { "wave": "sine" } ] })", "layers[0].freq: required"},
        BadRecipe{
            R"({ "length": 0.2, "layers": [ { "wave": "sine", "freq": 1 }, { "wave": "organ", "freq": 1 } ] })",
            "layers[1].wave: unknown wave 'organ'"},
        BadRecipe{R"({ "length": 0.2, "layers": [ { "freq": 440, "envelope": { "attack": -1 } } ] })",
                  "layers[0].envelope.attack: expected a number >= 0"},
        BadRecipe{R"({ "length": 0.2, "layers": [ { "freq": 440, "envelope": { "sustain": 2 } } ] })",
                  "layers[0].envelope.sustain: expected a number in [0, 1]"},
        BadRecipe{R"({ "length": 0.2, "layers": [ { "freq": 440, "atack": 0.1 } ] })",
                  "layers[0].atack: unknown field"},
        BadRecipe{R"({ "length": 0.2, "layers": [ { "freq": 440, "start": 0.3 } ] })", "layers[0].start"},
        BadRecipe{R"({ "length": 0.2, "layers": [ { "freq": 440, "sweep": "log" } ] })", "layers[0].sweep"},
        BadRecipe{R"({ "length": 0.2, "layers": [ { "wave": "noise", "freqEnd": 100 } ] })",
                  "layers[0].freqEnd"},
        BadRecipe{R"({ "length": 0.2, "layers": [ { "freq": 440, "lowpassEnd": 100 } ] })",
                  "layers[0].lowpassEnd"},
        BadRecipe{R"({ "length": 0.2, "layers": [ { "freq": 440, "vibrato": { "rate": 5 } } ] })",
                  "layers[0].vibrato.depth: required"},
        BadRecipe{R"({ "length": 0.2, "layers": [ { "wave": "voice" } ] })", "layers[0].syllables: required"},
        BadRecipe{
            R"({ "length": 0.2, "layers": [ { "wave": "voice", "syllables": [ { "length": 0.1, "vowel": "q" } ] } ] })",
            "layers[0].syllables[0].vowel: unknown vowel 'q'"},
        BadRecipe{
            R"({ "length": 0.2, "layers": [ { "freq": 440 } ], "echo": { "delay": 0.1, "feedback": 1.5 } })",
            "echo.feedback"},
        BadRecipe{R"({ "length": 0.2, "layers": [ { "freq": 440 } ], "distortion": {} })",
                  "distortion.drive: required"},
        BadRecipe{R"({ "length": 0.2, "layers": [ { "freq": 440 } ], "reverb": 1 })",
                  "reverb: unknown field"}));

TEST(SynthRecipe, MissingFileIsARecipeErrorNamingThePath) {
    try {
        // A missing file must surface as a RecipeError too, so a caller needs one handler for
        // unreadable and malformed recipes alike.
        LoadSynthRecipe("/nonexistent/Sounds/Nope.json");
        FAIL();
    } catch (const RecipeError& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/Sounds/Nope.json"), std::string::npos);
    }
}

}  // namespace
}  // namespace platform
