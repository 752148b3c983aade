/*
 * Checks that a folder of JSON sound recipes becomes a bank of clips that are complete, audible
 * and distinct, and that bad input is reported without stopping the rest. The shipped recipes are
 * synthesised once into a bank that the fixture's tests share and compare against, so those tests
 * only read its clips. The remaining tests build small banks of their own from a temporary folder
 * or a missing one.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "AudioTestUtil.h"
#include "platform/audio/SoundBank.h"
#include "platform/audio/SynthRecipe.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// The clips the game's sound holder and screens ask for by name.
const char* const kShippedSounds[] = {
    "PlanetShot",   "PlanetExplosion", "HitAsteroid", "HitShield",    "HitShieldIndestructible",
    "ShortCircuit", "PressButton",     "Houston",     "BonusGood",    "BonusPower",
    "BonusBad",     "CrystalPickup",   "MatchWin",    "CountdownTick"};

// Synthesises the shipped recipes once for the whole suite.
class ShippedSounds : public ::testing::Test {
  protected:
    // Runs once before the first test of the suite. The results are static because each test gets
    // a new fixture object. The error list is cleared so that a repeated run in the same process
    // does not keep old entries.
    static void SetUpTestSuite() {
        bank_ = std::make_unique<SoundBank>();
        errors_.clear();
        loaded_ = bank_->LoadFolder(testutil::SoundsFolder(), errors_);
    }
    static void TearDownTestSuite() { bank_.reset(); }
    static std::unique_ptr<SoundBank> bank_;
    static int loaded_;
    static std::vector<std::string> errors_;
};
std::unique_ptr<SoundBank> ShippedSounds::bank_;
int ShippedSounds::loaded_ = 0;
std::vector<std::string> ShippedSounds::errors_;

TEST_F(ShippedSounds, AllLoadWithoutErrors) {
    for (const std::string& e : errors_) ADD_FAILURE() << e;
    // Equal only if each recipe counted as loaded has its own entry in the bank.
    EXPECT_EQ(loaded_, static_cast<int>(bank_->Size()));
    for (const char* name : kShippedSounds) EXPECT_NE(bank_->Get(name), nullptr) << name;
}

// A window queues the sounds and makes them a few a frame after its first one: a sound played
// before its turn is made when asked for, the same as made at once.
TEST_F(ShippedSounds, AQueuedClipIsMadeWhenFirstAskedForTheSameAsAtOnce) {
    SoundBank queued;
    std::vector<std::string> errors;
    EXPECT_EQ(queued.QueueFolder(testutil::SoundsFolder(), errors), loaded_);
    EXPECT_EQ(queued.Names(), bank_->Names()) << "queued clips are known by name";
    EXPECT_FALSE(queued.Ready("PlanetShot"));
    const auto shot = queued.Get("PlanetShot");
    ASSERT_TRUE(shot);
    EXPECT_TRUE(queued.Ready("PlanetShot"));
    EXPECT_EQ(shot->samples, bank_->Get("PlanetShot")->samples);
    EXPECT_EQ(queued.Get("NoSuchSound"), nullptr);
    int made = 0;
    while (queued.SynthesizeNext()) ++made;
    // One fewer than the total, because Get() above has already made PlanetShot and the queue must
    // not make it again.
    EXPECT_EQ(made, loaded_ - 1);
    EXPECT_FALSE(queued.Pending());
    EXPECT_EQ(queued.Size(), bank_->Size());
}

TEST_F(ShippedSounds, AreAudibleCleanAndAsLongAsTheirRecipes) {
    for (const std::string& name : bank_->Names()) {
        SCOPED_TRACE(name);
        const auto clip = bank_->Get(name);
        // The recipe is read again from the file named after the clip, so length and channel count
        // are checked against the source and not against the bank.
        const SynthRecipe recipe = LoadSynthRecipe(testutil::SoundsFolder() + "/" + name + ".json");
        // At 44100 frames a second, a recipe of 0.1 s must give 4410 frames.
        EXPECT_EQ(clip->Frames(), static_cast<int>(std::lround(recipe.length * 44100.0)));
        EXPECT_EQ(clip->channels, recipe.channels);
        // Gathered into one flag, so a clip with many bad samples gives one failure and not
        // thousands.
        bool finite = true;
        for (float s : clip->samples) finite = finite && std::isfinite(s);
        EXPECT_TRUE(finite);
        EXPECT_LE(clip->Peak(), 1.0f);
        EXPECT_GT(clip->Peak(), 0.3f);
        EXPECT_GT(clip->Rms(), 0.02f);
        // Audible from the start (no dead air before a game event's sound), quiet at the end.
        EXPECT_GT(testutil::RmsBetween(*clip, 0.0, 0.03), 0.01);
        // The last 3 ms are about 132 frames. A clip still loud there would end with an audible
        // click.
        EXPECT_LT(testutil::RmsBetween(*clip, clip->DurationSeconds() - 0.003, clip->DurationSeconds()),
                  0.05);
    }
}

TEST_F(ShippedSounds, DifferFromEachOther) {
    const std::vector<std::string> names = bank_->Names();
    for (size_t i = 0; i < names.size(); ++i) {
        // Starting at i + 1 compares each pair once and never a clip with itself.
        for (size_t j = i + 1; j < names.size(); ++j) {
            const AudioClip& a = *bank_->Get(names[i]);
            const AudioClip& b = *bank_->Get(names[j]);
            // Compare the first 0.1 s of channel 0: the part a player tells sounds apart by.
            const int n = std::min({a.Frames(), b.Frames(), 4410});
            // The sum of absolute differences is divided by the frames compared, so a pair cut
            // short by a brief clip is held to the same limit as a full 0.1 s.
            double diff = 0.0;
            for (int k = 0; k < n; ++k) diff += std::fabs(a.At(k, 0) - b.At(k, 0));
            EXPECT_GT(diff / n, 0.02) << names[i] << " and " << names[j] << " sound alike";
        }
    }
}

TEST(SoundBank, SkipsABadRecipeAndNamesItsFileAndField) {
    // The process id in the name keeps test runs going on at the same time out of each other's
    // folder.
    const fs::path dir = fs::temp_directory_path() / ("spinshot_sounds_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Each stream is a temporary that closes at the end of its statement, so the files are fully
    // written before the bank reads them.
    std::ofstream(dir / "Good.json") << R"({ "length": 0.1, "layers": [ { "freq": 440 } ] })";
    std::ofstream(dir / "Broken.json")
        << R"({ "length": 0.1, "layers": [ { "wave": "sine", "freq": 440, "gain": -2 } ] })";
    std::ofstream(dir / "notes.txt") << "not a recipe";
    SoundBank bank;
    std::vector<std::string> errors;
    EXPECT_EQ(bank.LoadFolder(dir.string(), errors), 1);
    // One error for three files: the broken recipe is reported, and the text file is passed over
    // silently. The assertion also guards the errors[0] read next.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Broken.json: layers[0].gain"), std::string::npos) << errors[0];
    EXPECT_NE(bank.Get("Good"), nullptr);
    EXPECT_EQ(bank.Get("Broken"), nullptr);
    EXPECT_EQ(bank.Size(), 1u);
    fs::remove_all(dir);
}

// A folder that cannot be found gives a count of zero and a single message with its path, and no
// exception leaves LoadFolder.
TEST(SoundBank, MissingFolderIsOneError) {
    SoundBank bank;
    std::vector<std::string> errors;
    EXPECT_EQ(bank.LoadFolder("/nonexistent/Sounds", errors), 0);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("/nonexistent/Sounds"), std::string::npos);
}

}  // namespace
}  // namespace platform
