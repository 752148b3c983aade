/*
 * Checks the engine's file-backed services through real files, together with the JSON text parser
 * and the seeded random generator. The fixture gives each of its tests a folder of its own and an
 * Engine that stands for one run of the game. Restart replaces that engine on the same folder, so
 * values read afterwards must have come through the disk. Settings() and DataDir() without an
 * argument act on the current engine, so a store reference taken before Restart must not be used
 * after it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "TestSupport.h"
#include "platform/core/Engine.h"
#include "platform/core/JsonText.h"
#include "platform/core/Log.h"
#include "platform/core/Storage.h"
#include "spinshot/Version.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

class StorageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep parallel test processes and neighbouring tests out
        // of each other's folders. Leftovers of an earlier process with the same id are cleared
        // before the engine starts on the folder.
        dir = fs::temp_directory_path() / ("spinshot-storage-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        Restart();
    }
    void TearDown() override {
        // The engine ends before its folder is deleted, so nothing it does while shutting down can
        // land in a folder already removed.
        run.reset();
        fs::remove_all(dir);
    }
    /// A new run of the game on the test's data folder.
    void Restart() {
        // Without this reset, make_unique would build the new engine while the old one still lived
        // on the same folder, since an assignment destroys the old value last.
        run.reset();
        EngineConfig cfg;
        cfg.dataDir = dir.string();
        run = std::make_unique<Engine>(cfg);
    }
    fs::path dir;
    std::unique_ptr<Engine> run;
};

TEST_F(StorageTest, SettingsSurviveARestart) {
    Settings().SetInt("PlanetId", 5);
    Settings().SetString("NickName", "Zoë");
    Settings().SetInt("Skin", 3);
    Settings().SetString("Skin", "now a text");  // a key holds one kind of value
    Restart();                                   // as a new run would
    EXPECT_EQ(Settings().GetInt("PlanetId"), 5);
    EXPECT_EQ(Settings().GetString("NickName"), "Zoë");
    // The key exists with its later text, yet a whole-number read gives the passed default -1 and
    // not the 3 stored first.
    EXPECT_TRUE(Settings().HasKey("Skin"));
    EXPECT_EQ(Settings().GetInt("Skin", -1), -1);
    EXPECT_FALSE(Settings().HasKey("Region"));
    EXPECT_EQ(Settings().GetInt("Region", 7), 7);
}

// A per-frame reader (the window's seat keys) skips its work while the stamp stays: every
// change moves it, and a store made later (a new engine's) never starts at an old stamp.
TEST_F(StorageTest, TheSettingsStampMovesWithEveryChange) {
    SettingsStore& s = Settings();
    std::uint64_t seen = s.Stamp();
    // The order matters: a new number, the same key turned into a text, a new text, then the
    // deletion of the key added just before.
    const std::function<void()> changes[] = {
        [&] { s.SetInt("Volume", 3); }, [&] { s.SetString("Volume", "loud"); },
        [&] { s.SetString("FireKey2", "J"); }, [&] { s.DeleteKey("FireKey2"); }};
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        changes[i]();
        EXPECT_NE(s.Stamp(), seen) << "change " << i;
        // Each change is measured against the stamp left by the one before, so a single change
        // that failed to move it would show.
        seen = s.Stamp();
    }
    (void)s.GetString("Volume");
    (void)s.GetInt("Missing", 1);
    EXPECT_EQ(s.Stamp(), seen) << "reading changes nothing";
    Restart();
    // Settings() is asked again here because s belonged to the engine that Restart destroyed.
    EXPECT_NE(Settings().Stamp(), seen);
}

TEST_F(StorageTest, CorruptSettingsAreKeptAsideAndDefaultsUsed) {
    fs::create_directories(dir);
    { std::ofstream(dir / "settings.json") << "{ not json"; }
    // SetUp has already started an engine on the empty folder, so only a new start meets the
    // broken file.
    Restart();
    EXPECT_FALSE(Settings().HasKey("PlanetId"));
    EXPECT_TRUE(fs::exists(dir / "settings.json.unreadable-1"));
    // With the broken file moved away its name is free again, so this choice can be saved and
    // found by the next run.
    Settings().SetInt("PlanetId", 2);
    Restart();
    EXPECT_EQ(Settings().GetInt("PlanetId"), 2);
}

TEST_F(StorageTest, UnreadableSettingsAreNeverWrittenOver) {
    // A file that opens but cannot be read, for any user (root reads past permissions): the
    // player's choices may be in there.
    fs::create_directories(dir);
    fs::create_symlink("/proc/self/clear_refs", dir / "settings.json");
    // The capture spans both the restart and the first read, so the message is caught whichever of
    // them reports it.
    testing::internal::CaptureStderr();
    Restart();
    EXPECT_FALSE(Settings().HasKey("PlanetId"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("settings.json: settings file cannot be read"), std::string::npos) << err;
    Settings().SetInt("PlanetId", 2);
    // is_symlink looks at the link itself and not at its target, which proves that the link was
    // moved and not copied by content.
    EXPECT_TRUE(fs::is_symlink(dir / "settings.json.unreadable-1")) << "the unreadable file is kept aside";
    EXPECT_EQ(fs::read_symlink(dir / "settings.json.unreadable-1"), "/proc/self/clear_refs");
    Restart();
    EXPECT_EQ(Settings().GetInt("PlanetId"), 2);
}

TEST_F(StorageTest, SettingsFolderIsReportedAndPlayGoesOnWithDefaults) {
    // A folder under the file's own name can be neither read as settings nor replaced by a saved
    // file.
    fs::create_directories(dir / "settings.json");
    testing::internal::CaptureStderr();
    Restart();
    Settings().SetInt("PlanetId", 3);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("settings.json: is a folder"), std::string::npos) << err;
    EXPECT_EQ(err.find("cannot save"), std::string::npos) << "one message, not one per change: " << err;
    EXPECT_EQ(Settings().GetInt("PlanetId"), 3) << "the choice holds for this run";
    EXPECT_TRUE(fs::is_directory(dir / "settings.json"));
    EXPECT_FALSE(fs::exists(dir / "settings.json.tmp"));
}

TEST_F(StorageTest, StaleTemporaryFileOfAKilledWriteIsRemoved) {
    fs::create_directories(dir);
    { std::ofstream(dir / "settings.json") << R"({"ints": {"PlanetId": 4}})"; }
    { std::ofstream(dir / "settings.json.tmp") << R"({"ints": {"Pla)"; }
    // The half-written text is only in the .tmp file, so the whole file wins and PlanetId is 4.
    Restart();
    EXPECT_EQ(Settings().GetInt("PlanetId"), 4);
    EXPECT_FALSE(fs::exists(dir / "settings.json.tmp"));
}

// Two games in one process (two peers in a test) keep their folders, settings, verbosity and
// warnings apart.
TEST_F(StorageTest, EachEngineHasItsOwnFolderSettingsAndWarnings) {
    EngineConfig other;
    other.dataDir = (dir / "other").string();
    other.verbose = true;
    // The fixture's engine is still alive here, so two engines exist at once and the later one
    // becomes current.
    Engine second(other);
    EXPECT_EQ(DataDir(), other.dataDir) << "the newest engine is current between frames";
    EXPECT_TRUE(Verbose());
    Settings(second).SetInt("PlanetId", 7);
    EXPECT_FALSE(Settings(*run).HasKey("PlanetId"));
    // The file is there without a restart or a shutdown, so a change is saved as it is made.
    EXPECT_TRUE(fs::exists(fs::path(other.dataDir) / "settings.json"));
    testing::internal::CaptureStderr();
    LogWarningOnce("the same words");
    LogWarningOnce("the same words");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "spinshot: warning: the same words\n");
}

// The limit is inclusive: kMaxJsonNesting levels pass and one more fails. 1e400 is beyond the
// largest double, about 1.8e308. The length 17 in the NUL case is 8 characters of JSON, two NULs
// and the 7 of "garbage"; without it the string would end at the first NUL.
TEST(JsonText, NestingIsBoundedAndNumbersOutOfRangeAreErrors) {
    const std::string deep = std::string(20000, '[') + std::string(20000, ']');
    try {
        ParseJsonText(deep);
        FAIL() << "a list nested 20000 deep was taken";
    } catch (const JsonTextError& e) {
        EXPECT_NE(std::string(e.what()).find("nested deeper than 64 levels"), std::string::npos) << e.what();
    }
    const std::string ok = std::string(kMaxJsonNesting, '[') + std::string(kMaxJsonNesting, ']');
    EXPECT_NO_THROW(ParseJsonText(ok));
    EXPECT_THROW(ParseJsonText("[" + ok + "]"), JsonTextError);
    EXPECT_THROW(ParseJsonText(R"({"t": 1e400})"), JsonTextError);
    EXPECT_THROW(ParseJsonText("{"), JsonTextError);
    // The parser would stop at a NUL byte and take whatever follows for nothing.
    EXPECT_THROW(ParseJsonText(std::string("{\"a\": 1}\0\0garbage", 17)), JsonTextError);
    EXPECT_THROW(ParseJsonText(R"({"a": 1} {"b": 2})"), JsonTextError);
}

TEST_F(StorageTest, AtomicWriteReplacesWholeOrNotAtAll) {
    std::string path = (dir / "f.bin").string();
    ASSERT_TRUE(WriteFileAtomic(path, "old", 3));
    // A write into a folder that cannot be created fails and reports, and leaves the old file.
    std::string err;
    // f.bin is a plain file, so it cannot serve as the folder of "inner".
    EXPECT_FALSE(WriteFileAtomic((dir / "f.bin" / "inner").string(), "x", 1, &err));
    EXPECT_FALSE(err.empty());
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(ReadFile(path, bytes, std::size_t(1) << 30));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "old");
    ASSERT_TRUE(WriteFileAtomic(path, "newer", 5));
    ASSERT_TRUE(ReadFile(path, bytes, std::size_t(1) << 30));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "newer");
    EXPECT_FALSE(fs::exists(path + ".tmp"));
}

TEST_F(StorageTest, AnalyticsEventsAreJsonLinesWithOrderedParameters) {
    Analytics::CustomEvent("FirstLaunch");
    Analytics::CustomEvent("10games", {{"online", 3}, {"offline", 7}});
    std::ifstream in(Analytics::File());
    std::string l1, l2;
    std::getline(in, l1);
    std::getline(in, l2);
    EXPECT_EQ(nlohmann::json::parse(l1)["event"], "FirstLaunch");
    // A plain json object sorts its keys and would put "offline" first; ordered_json keeps the
    // order of the line, which the dump below compares.
    auto j = nlohmann::ordered_json::parse(l2);
    EXPECT_EQ(j["event"], "10games");
    EXPECT_EQ(j["version"], SPINSHOT_VERSION);
    EXPECT_EQ(j["params"].dump(), R"({"online":3,"offline":7})");
}

TEST(Random, RangesFollowTheGameRulesAndSeedsRepeat) {
    Rng a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        auto x = a.Next();
        EXPECT_EQ(x, b.Next());
        // Once a difference is found the short circuit stops drawing from c, which is fine because
        // one difference is enough.
        differs = differs || x != c.Next();
    }
    EXPECT_TRUE(differs);
    Rng r(7);
    bool seen[4] = {};
    int idxMax = 0;
    // The seed is fixed, so each run sees the same 2000 draws, ample for four values to reach both
    // ends.
    for (int i = 0; i < 2000; ++i) {
        int v = r.RangeInclusive(0, 3);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 3);
        seen[v] = true;
        idxMax = std::max(idxMax, r.Index(3));
        float f = r.Range(-2.f, 2.f);
        ASSERT_GE(f, -2.f);
        ASSERT_LE(f, 2.f);
    }
    EXPECT_TRUE(seen[0] && seen[3]) << "both bounds of a whole-number range come out";
    EXPECT_EQ(idxMax, 2) << "an index range excludes its end";
    // An empty range gives 0, so a caller must check for an empty list before using the result as
    // an index.
    EXPECT_EQ(r.Index(0), 0);
}

}  // namespace
