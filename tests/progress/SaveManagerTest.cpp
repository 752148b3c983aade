// The saved progress: first run, restarts, the operations on it, and files that are corrupt,
// half-written or cannot be written.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "battle/MatchContext.h"
#include "nrbf/NrbfWriter.h"
#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/core/Storage.h"
#include "platform/ui/UiSystem.h"
#include "progress/PrefabManager.h"
#include "progress/RecordFields.h"
#include "progress/RecordMapping.h"
#include "progress/RegisterProgress.h"
#include "progress/SaveLinks.h"
#include "progress/SaveManager.h"
#include "progress/SettingsKeys.h"
#include "tests/support/SampleRecords.h"

using progress::SaveManager;
namespace fs = std::filesystem;
namespace saved = progress::saved;

namespace {

// Runs the saved progress through whole lives of the game: an engine is started on a private data
// folder, the save manager loads from it, the test changes something, and a second engine on the
// same folder shows what lasted. The folder is the only thing the runs share, so tests plant
// damaged files or stale temp files there before a start and read the file back past the manager
// afterwards. Errors are observed as text on stderr. Skill flags and the merging of two games'
// saves are tested on plain values, without an engine.
std::vector<uint8_t> FileBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

/// How many lines of text mention what.
int LinesMentioning(const std::string& text, const std::string& what) {
    // Counts lines, not occurrences: a report that names both save1.ffr and save1.ffr.unreadable-1
    // in one line counts once.
    int n = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // The last line may lack its newline. For "a\nb" the second search finds none, end becomes
        // 3 and start 4, which ends the loop.
        if (end == std::string::npos) end = text.size();
        if (text.substr(start, end - start).find(what) != std::string::npos) ++n;
        start = end + 1;
    }
    return n;
}

// Creates no folders, so a test that plants a file before the first run must create dir_ itself.
// The stream closes on return, so the bytes are on disk for the next Boot.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Fixture whose folder outlives its engine within a test: calling Boot again is a restart of the
// game, not a new installation.
class SaveManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time out of each
        // other's files.
        dir_ = fs::temp_directory_path() /
               ("spinshot_save_" + std::to_string(::getpid()) + "_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what a former process with the same id may have left. The folder is not created
        // again, so a first run begins without one.
        fs::remove_all(dir_);
        // The catalogue planets need the engine's, the battle's and the arena's components too.
        progress::RegisterProgressComponents();
    }
    void TearDown() override {
        // The engine goes first, so nothing is still running on the folder when it is deleted.
        engine_.reset();
        fs::remove_all(dir_);
    }

    /// A fresh run of the game on the test's data folder: the save template, started.
    /// With skin1Sockets >= 0 a catalogue with skins 1 and 3 (and the planet templates) is
    /// there first.
    SaveManager& Boot(int skin1Sockets = -1, const std::vector<std::string>& planets = {}) {
        // The old run ends before the new one begins. A SaveManager reference from an earlier Boot
        // must not be used after this.
        engine_.reset();
        platform::EngineConfig cfg;
        cfg.seed = 1;
        cfg.resourceDir = SPINSHOT_RESOURCE_DIR;
        cfg.dataDir = dir_.string();
        engine_ = std::make_unique<platform::Engine>(cfg);
        if (skin1Sockets >= 0) {
            platform::Object* holder = engine_->CreateObject("catalogue");
            holder->SetActive(false);  // wakes with its fields set, as from a template
            auto* pm = holder->AddComponent<progress::PrefabManager>();
            // The last number of an entry is the skin's socket count. With ids 1 and 3 alone, 99
            // serves the tests as an unknown skin.
            pm->allSkins = {{1, "SkinOne", 0, skin1Sockets}, {3, "SkinThree", 50, 3}};
            pm->planetTemplates = planets;
            holder->SetActive(true);
        }
        engine_->Instantiate("Persistent/SaveManager");
        // The manager loads during these ticks, not in Instantiate. A test that wants to set
        // fields before the load therefore cannot use Boot.
        Frames(2);
        SaveManager* sm = SaveManager::Instance.get();
        // The fatal ASSERT form returns without a value and would not compile in a function that
        // returns a reference.
        EXPECT_NE(sm, nullptr);
        return *sm;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine_->Tick(engine_->Config().frameStep);
    }
    std::string SavePath() const { return (dir_ / "save1.ffr").string(); }
    // Decodes the file directly, so a test sees what was really written and not what the manager
    // holds in memory. Throws when there is no file.
    saved::GameSave OnDisk() const {
        saved::GameSave g;
        saved::loadRecordFile(SavePath(), g);
        return g;
    }

    fs::path dir_;
    std::unique_ptr<platform::Engine> engine_;
};

// A record that passes the load checks unchanged: densePlasma is both owned and in a socket,
// ufoControl is owned but not in use, and the one skill in use fits the two sockets. The level
// name in Cyrillic takes text beyond ASCII through the file.
saved::GameSave Sample() {
    saved::GameSave g;
    g.availablePlanetsId = {1, 4, 2};
    g.acquiredSkins = {1, 3};
    g.crystalsCount = 120;
    g.yellowCrystalsCount = 7;
    g.skillList.densePlasma = true;
    g.acquiredSkills.densePlasma = true;
    g.acquiredSkills.ufoControl = true;
    g.sockets = 2;
    g.completedCampaignLevels = {"lev01", "Уровень 2"};
    g.currentCampaign = 1;
    return g;
}

}  // namespace

TEST_F(SaveManagerTest, FirstRunKeepsStartingValuesAndCreatesNoFileUntilTheFirstChange) {
    SaveManager& sm = Boot();
    EXPECT_EQ(sm.availablePlanetsId, std::vector<int>{1});
    EXPECT_EQ(sm.acquiredSkins, std::vector<int>{1});
    EXPECT_TRUE(sm.IsAcquired(1));
    EXPECT_EQ(sm.crystalsCount, 0);
    EXPECT_EQ(sm.yellowCrystalsCount, 0);
    EXPECT_EQ(sm.sockets, SaveManager::kFirstRunSockets);  // no catalogue here
    EXPECT_EQ(sm.currentCampaign, -1);
    EXPECT_EQ(sm.skillList, SaveManager::SkillList{});
    EXPECT_TRUE(sm.completedCampaignLevels.empty());
    EXPECT_FALSE(fs::exists(SavePath()));

    // The call saves by itself; no SaveProgress is needed for the file to appear.
    sm.AddAndSaveCrystals(1);
    ASSERT_TRUE(fs::exists(SavePath()));
    EXPECT_EQ(OnDisk().crystalsCount, 1);
    EXPECT_FALSE(fs::exists(SavePath() + ".tmp"));
}

TEST_F(SaveManagerTest, FirstRunTakesTheSocketCountOfSkinOneFromTheCatalogue) {
    // Neither of these two runs saves, so the second is still a first run and takes 2. Had the
    // first one written a file, its 0 would have won.
    EXPECT_EQ(Boot(0).sockets, 0);
    EXPECT_EQ(Boot(2).sockets, 2);
    // A saved socket count wins over the catalogue.
    Boot(2).SaveProgress();
    // The save just before has made the folder, so the file can be overwritten in place.
    WriteBytes(SavePath(), saved::encode([] {
                   saved::GameSave g = Sample();
                   g.sockets = 3;
                   return g;
               }()));
    EXPECT_EQ(Boot(0).sockets, 3);
}

TEST_F(SaveManagerTest, ProgressSurvivesARestart) {
    SaveManager& first = Boot();
    // Apply fills the live manager from a record and ToGameSave takes one out again, so the
    // comparison after the restart covers the whole record at once.
    first.Apply(Sample());
    first.yellowCrystalsOnRound = 5;
    ASSERT_TRUE(first.SaveProgress());

    SaveManager& second = Boot();  // a new engine on the same data folder
    EXPECT_EQ(second.ToGameSave(), Sample());
    EXPECT_EQ(second.yellowCrystalsOnRound, 0);  // the round's count is not saved
}

// Each saved field alone, changed in the live manager, is what a later run of the game finds:
// a field that the save, the merge with the file or the load leaves out fails here by name.
TEST_F(SaveManagerTest, EachSavedFieldChangedAloneSurvivesASaveAndARestart) {
    saved::GameSave start;  // room for every change: sockets free, all skills but one owned
    start.availablePlanetsId = {1};
    start.acquiredSkins = {1};
    start.sockets = 3;
    start.currentCampaign = -1;
    start.acquiredSkills = {true, true, true, true, true, true, true, true, false};
    const int fields = samples::FieldCount(start);
    // One field per round, each on an emptied folder, so that the change of an earlier round
    // cannot be merged into this one.
    for (int k = 0; k < fields; ++k) {
        engine_.reset();
        fs::remove_all(dir_);
        SaveManager& first = Boot();
        first.Apply(start);
        // Puts the starting record on disk first, so the save after the change has a file to merge
        // with.
        ASSERT_TRUE(first.SaveProgress());
        samples::NudgeField nudge{k};
        // The manager is itself a GameSave, so the field walk can alter its live members in place.
        // The nudge changes the field numbered k and keeps its name for the trace.
        saved::Fields(nudge, static_cast<saved::GameSave&>(first));
        SCOPED_TRACE(nudge.name);
        // A copy, because the Boot at the end of the round destroys the manager it came from.
        const saved::GameSave changed = first.ToGameSave();
        // Guards the test itself: if the nudge changed nothing, a field that is never saved would
        // still compare equal.
        ASSERT_NE(changed, start);
        ASSERT_TRUE(first.SaveProgress());
        EXPECT_EQ(Boot().ToGameSave(), changed);
    }
}

TEST_F(SaveManagerTest, AbsentSkillRecordsAndLevelListLoadAsNew) {
    // A stream whose two skill records and level list are null.
    nrbf::Document doc = saved::toValue(Sample());
    // A record's values stand in the order of its layout's member names, so index i finds the
    // value that belongs to members[i].
    auto& root = doc.objects[doc.root];
    const auto& members = doc.layoutOf(root).members;
    for (std::size_t i = 0; i < members.size(); ++i)
        if (members[i].name == "skillList" || members[i].name == "acquiredSkills" ||
            members[i].name == "completedCampaignLevels")
            root.values[i] = nrbf::Value::null();
    fs::create_directories(dir_);
    WriteBytes(SavePath(), nrbf::writeDocument(doc));

    // Starting values that the load must replace, not keep.
    engine_.reset();
    // Boot would tick before handing out the manager. Here the stale values must go in after
    // Instantiate and before the first tick, when the load takes place.
    platform::EngineConfig cfg;
    cfg.resourceDir = SPINSHOT_RESOURCE_DIR;
    cfg.dataDir = dir_.string();
    engine_ = std::make_unique<platform::Engine>(cfg);
    auto* sm = engine_->Instantiate("Persistent/SaveManager")->GetComponent<SaveManager>();
    sm->skillList.toxicFind = true;
    sm->acquiredSkills.minePunch = true;
    sm->completedCampaignLevels = {"stale"};
    Frames(2);

    EXPECT_EQ(sm->skillList, SaveManager::SkillList{});
    EXPECT_EQ(sm->acquiredSkills, SaveManager::SkillList{});
    EXPECT_TRUE(sm->completedCampaignLevels.empty());
    EXPECT_EQ(sm->availablePlanetsId, Sample().availablePlanetsId);
    // The fields that were not null still load, so the empty ones above were not caused by a
    // refused file.
    EXPECT_EQ(sm->crystalsCount, 120);
}

TEST(SaveManagerSkills, SocketTrimmingKeepsTheFirstSetFlagsInFlagOrder) {
    struct Case {
        int sockets;
        bool dense, toxic, looting;
    };
    // Three flags are set before each trim. With 2 sockets densePlasma and toxicFind stay and
    // quickLooting goes; 5 sockets have room for all three, and -1 acts like 0.
    const Case cases[] = {{0, false, false, false}, {1, true, false, false}, {2, true, true, false},
                          {3, true, true, true},    {5, true, true, true},   {-1, false, false, false}};
    for (const Case& c : cases) {
        SaveManager sm;
        sm.skillList.densePlasma = true;
        sm.skillList.toxicFind = true;
        sm.skillList.quickLooting = true;
        sm.sockets = c.sockets;
        // Assigning sockets alone trims nothing, as it is a plain field; whoever changes it has to
        // make this call.
        sm.UpdateSkillsOnSocketsCountChange();
        // The remaining flags are false in a new list, so the comparison also proves that trimming
        // switches no other skill on.
        SaveManager::SkillList want;
        want.densePlasma = c.dense;
        want.toxicFind = c.toxic;
        want.quickLooting = c.looting;
        EXPECT_EQ(sm.skillList, want) << "sockets " << c.sockets;
    }
}

TEST(SaveManagerSkills, SkillTypesMapToTheirFlagsAndUnknownValuesToNone) {
    SaveManager::SkillList list;
    *SaveManager::SkillFlag(list, SaveManager::SkillType::ExplodeAfterDeath) = true;
    EXPECT_TRUE(list.explodeAfterDeath);
    EXPECT_TRUE(SaveManager::HasSkill(list, SaveManager::SkillType::ExplodeAfterDeath));
    EXPECT_FALSE(SaveManager::HasSkill(list, SaveManager::SkillType::MinePunch));
    *SaveManager::SkillFlag(list, SaveManager::SkillType::QuickLooting) = true;
    EXPECT_TRUE(list.quickLooting);
    // Values on either side of the known skill types give a null pointer, so a caller with an
    // unchecked number must test the result before writing through it.
    EXPECT_EQ(SaveManager::SkillFlag(list, static_cast<SaveManager::SkillType>(9)), nullptr);
    EXPECT_EQ(SaveManager::SkillFlag(list, static_cast<SaveManager::SkillType>(-1)), nullptr);
    EXPECT_FALSE(SaveManager::HasSkill(list, static_cast<SaveManager::SkillType>(9)));
}

TEST_F(SaveManagerTest, CrystalsAndLevelRecordsAreSavedAtOnce) {
    SaveManager& sm = Boot();
    // Set only in memory; it reaches the file together with the next operation that saves.
    sm.crystalsCount = 10;
    for (int i = 0; i < 3; ++i) sm.AddYellowCrystal();
    EXPECT_EQ(sm.yellowCrystalsOnRound, 3);
    // The result screen's copy follows the count of this round, here three single pickups.
    EXPECT_EQ(SaveManager::RestartValue->YellowCrystalsCount, 3);
    EXPECT_EQ(OnDisk().yellowCrystalsCount, 3);

    // The balance grows to 10 + 25 = 35, while RestartValue holds just the amount of this call.
    sm.AddAndSaveCrystals(25);
    EXPECT_EQ(sm.crystalsCount, 35);
    EXPECT_EQ(SaveManager::RestartValue->CrystalsCount, 25);
    sm.AddAndSaveCrystals(1);  // set, not added
    EXPECT_EQ(SaveManager::RestartValue->CrystalsCount, 1);
    // Both calls count towards the balance: 35 + 1 = 36.
    EXPECT_EQ(OnDisk().crystalsCount, 36);

    EXPECT_FALSE(sm.HasLevelCompleteRecord("lev01"));
    sm.SaveLevelCompleteRecord("lev01");
    EXPECT_TRUE(sm.HasLevelCompleteRecord("lev01"));
    EXPECT_FALSE(sm.HasLevelCompleteRecord("LEV01"));  // exact comparison
    EXPECT_FALSE(sm.HasLevelCompleteRecord("lev0"));
    EXPECT_EQ(OnDisk().completedCampaignLevels, std::vector<std::string>{"lev01"});
    // Recording it again neither appends nor saves.
    fs::remove(SavePath());
    // With the file removed beforehand, even a save of unchanged values would show, because it
    // would create the file again.
    sm.SaveLevelCompleteRecord("lev01");
    EXPECT_EQ(sm.completedCampaignLevels.size(), 1u);
    EXPECT_FALSE(fs::exists(SavePath()));

    // Clears what belongs to the round, in the manager and in RestartValue, and leaves the
    // player's totals alone.
    sm.ResetRound();
    EXPECT_EQ(sm.yellowCrystalsOnRound, 0);
    EXPECT_EQ(SaveManager::RestartValue->CrystalsCount, 0);
    EXPECT_EQ(SaveManager::RestartValue->YellowCrystalsCount, 0);
    EXPECT_EQ(sm.yellowCrystalsCount, 3);  // the balance stays
}

TEST_F(SaveManagerTest, IsAcquiredAnswersForOwnedSkinsOnly) {
    SaveManager& sm = Boot();
    // The gap at 2 shows that ownership is membership in the list, not being below the highest id.
    sm.acquiredSkins = {1, 3, 6};
    EXPECT_TRUE(sm.IsAcquired(3));
    EXPECT_TRUE(sm.IsAcquired(6));
    EXPECT_FALSE(sm.IsAcquired(2));
    EXPECT_FALSE(sm.IsAcquired(0));
}

TEST_F(SaveManagerTest, SkinIdSetsTheWinnerImageFromTheCatalogue) {
    Boot(1);
    // Sets the number and the picture together, which is why the catalogue has to be there before
    // the call.
    SaveManager::RestartValue->SkinId(3);
    EXPECT_EQ(SaveManager::RestartValue->skinId, 3);
    EXPECT_EQ(SaveManager::RestartValue->WinnerImage, "SkinThree");
    // The picture of the earlier skin must go too, or SkinThree would be shown for skin 99.
    SaveManager::RestartValue->SkinId(99);  // unknown skin: no picture
    EXPECT_EQ(SaveManager::RestartValue->skinId, 99);
    EXPECT_EQ(SaveManager::RestartValue->WinnerImage, "");
}

TEST_F(SaveManagerTest, CorruptSaveIsMovedAsideReportedOnceAndTheNextSaveWorks) {
    const std::vector<uint8_t> whole = saved::encode(Sample());
    const std::vector<std::vector<uint8_t>> corrupt = {
        {},                                                                    // empty file
        {'n', 'o', 't', ' ', 'a', ' ', 's', 'a', 'v', 'e'},                    // not a stream
        std::vector<uint8_t>(whole.begin(), whole.begin() + whole.size() / 2)  // cut short
    };
    for (std::size_t i = 0; i < corrupt.size(); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        // Also removes the file set aside in the round before, so the numbering starts at 1 again.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        WriteBytes(SavePath(), corrupt[i]);

        ::testing::internal::CaptureStderr();
        // Only the start is captured, so the lines counted below are reports of loading and not of
        // a later save.
        SaveManager& sm = Boot();
        const std::string err = ::testing::internal::GetCapturedStderr();

        // Nothing assigned: the template's starting values.
        EXPECT_EQ(sm.availablePlanetsId, std::vector<int>{1});
        EXPECT_EQ(sm.crystalsCount, 0);
        EXPECT_EQ(sm.currentCampaign, -1);
        // The player's bytes are kept under a telling name, and the error is reported once.
        EXPECT_FALSE(fs::exists(SavePath()));
        EXPECT_EQ(FileBytes(SavePath() + ".unreadable-1"), corrupt[i]);
        // One line in all: a second report of the same damage would make this 2.
        EXPECT_EQ(LinesMentioning(err, "save1.ffr"), 1) << err;
        EXPECT_NE(err.find("unreadable-1"), std::string::npos) << err;

        // The freed name takes a new save starting from 0, and the bytes set aside are left
        // untouched by it.
        sm.AddAndSaveCrystals(4);
        EXPECT_EQ(OnDisk().crystalsCount, 4);
        EXPECT_EQ(FileBytes(SavePath() + ".unreadable-1"), corrupt[i]);
    }
}

TEST_F(SaveManagerTest, SaveInterruptedBeforeTheRenameLeavesTheOldFileLoadable) {
    SaveManager& first = Boot();
    first.Apply(Sample());
    ASSERT_TRUE(first.SaveProgress());
    // The crash: part of the next stream in the temp file, never renamed.
    saved::GameSave next = Sample();
    // A value that differs from the complete file's 120, so a load that took anything from the
    // temp file would be noticed.
    next.crystalsCount = 999;
    const std::vector<uint8_t> nextBytes = saved::encode(next);
    WriteBytes(SavePath() + ".tmp", {nextBytes.begin(), nextBytes.begin() + nextBytes.size() / 3});

    SaveManager& second = Boot();
    EXPECT_EQ(second.ToGameSave(), Sample());
    EXPECT_FALSE(fs::exists(SavePath() + ".tmp")) << "the leftover of the killed write is removed at start";
    second.AddAndSaveCrystals(1);
    // The old balance of 120 plus 1: saving works on from the file that survived.
    EXPECT_EQ(OnDisk().crystalsCount, 121);
    EXPECT_FALSE(fs::exists(SavePath() + ".tmp"));
}

TEST_F(SaveManagerTest, FailedSaveReportsTheErrorAndKeepsThePreviousFile) {
    SaveManager& sm = Boot();
    sm.Apply(Sample());
    ASSERT_TRUE(sm.SaveProgress());
    // Kept as raw bytes, so that even a rewrite with equal values but another encoding would be
    // seen.
    const std::vector<uint8_t> before = FileBytes(SavePath());
    // A folder where the temp file has to go: the write cannot start.
    fs::create_directories(SavePath() + ".tmp/blocker");

    sm.crystalsCount = 5;
    ::testing::internal::CaptureStderr();
    // A failed save is a false result and a message, not an exception, so play can go on.
    EXPECT_FALSE(sm.SaveProgress());
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("cannot save"), std::string::npos) << err;
    EXPECT_EQ(FileBytes(SavePath()), before);
    EXPECT_EQ(OnDisk().crystalsCount, 120);

    fs::remove_all(SavePath() + ".tmp");
    // The failed attempt lost nothing in memory: the 5 is still there and is written once the way
    // is free.
    EXPECT_TRUE(sm.SaveProgress());
    EXPECT_EQ(OnDisk().crystalsCount, 5);
}

TEST_F(SaveManagerTest, ValuesTheGameNeverWritesAreCorrectedOnceAndTheFileIsKept) {
    saved::GameSave bad = Sample();
    bad.crystalsCount = -1;
    bad.yellowCrystalsCount = -42;
    bad.sockets = 7;
    bad.availablePlanetsId.clear();
    // Odd i gives planet 2 and even i an id from 300 to 598, so the list holds 150 repeats of one
    // known planet and 150 unknown ids. With 1 added at the end, dropping unknown ids and later
    // repeats leaves {2, 1}.
    for (int i = 0; i < 300; ++i) bad.availablePlanetsId.push_back(i % 2 ? 2 : 300 + i);
    bad.availablePlanetsId.push_back(1);
    bad.acquiredSkins = {1, 3, 3, 99};
    bad.skillList.toxicFind = true;  // in a socket but never bought
    fs::create_directories(dir_);
    const std::vector<uint8_t> bytes = saved::encode(bad);
    WriteBytes(SavePath(), bytes);

    ::testing::internal::CaptureStderr();
    // The catalogue makes planets 1 and 2 and skins 1 and 3 known; without it there would be
    // nothing to judge the ids by.
    SaveManager& sm = Boot(1, {"Planets/Planet1", "Planets/Planet2"});
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(sm.crystalsCount, 0);
    EXPECT_EQ(sm.yellowCrystalsCount, 0);
    EXPECT_EQ(sm.sockets, 3);
    EXPECT_EQ(sm.availablePlanetsId, (std::vector<int>{2, 1})) << "catalogue planets, each once, in order";
    EXPECT_EQ(sm.acquiredSkins, (std::vector<int>{1, 3}));
    // The toxicFind flag is dropped because acquiredSkills lacks it, which leaves the skills of
    // the sample.
    EXPECT_EQ(sm.skillList, Sample().skillList);
    EXPECT_EQ(sm.completedCampaignLevels, Sample().completedCampaignLevels) << "the rest is kept";
    // Several fields were corrected, yet they share a single line of the log.
    EXPECT_EQ(LinesMentioning(err, "save1.ffr"), 1) << err;
    EXPECT_NE(err.find("crystalsCount -1 -> 0"), std::string::npos) << err;
    EXPECT_EQ(FileBytes(SavePath() + ".out-of-range-1"), bytes) << "the file as it was is kept";
    EXPECT_EQ(FileBytes(SavePath()), bytes) << "nothing is written before the next change";

    // A sound save loads without a word.
    sm.SaveProgress();
    ::testing::internal::CaptureStderr();
    // The save just before wrote the corrected values, so this start has nothing to mend, and even
    // one line on stderr would fail the test.
    Boot(1, {"Planets/Planet1", "Planets/Planet2"});
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(SaveManagerTest, SavePathThatIsAFolderIsReportedAndNeverCalledAPreviousFile) {
    fs::create_directories(SavePath());
    ::testing::internal::CaptureStderr();
    SaveManager& sm = Boot();
    const std::string atStart = ::testing::internal::GetCapturedStderr();
    // The message must give the reason, since a folder can neither be read as a save nor replaced
    // by one.
    EXPECT_NE(atStart.find(SavePath() + ": is a folder"), std::string::npos) << atStart;
    EXPECT_EQ(sm.crystalsCount, 0);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(sm.SaveProgress());
    const std::string atSave = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(atSave.find("is a folder"), std::string::npos) << atSave;
    // No earlier save exists at this path, so a message saying that one was kept would mislead the
    // player.
    EXPECT_EQ(atSave.find("previous file"), std::string::npos) << atSave;
    // Unlike a corrupt file, the folder is not moved out of the way.
    EXPECT_TRUE(fs::is_directory(SavePath()));
}

TEST_F(SaveManagerTest, ASecondCopyDeactivatesItselfAndNeverLoads) {
    SaveManager& first = Boot();
    first.crystalsCount = 8;
    first.SaveProgress();
    first.crystalsCount = 9;  // unsaved: a second load would overwrite it
    // Created in the same engine while the first manager is alive, unlike a Boot, which would
    // replace both.
    platform::Object* copy = engine_->Instantiate("Persistent/SaveManager");
    Frames(2);
    EXPECT_FALSE(copy->ActiveSelf());
    EXPECT_EQ(SaveManager::Instance.get(), &first);
    EXPECT_EQ(first.crystalsCount, 9);
}

TEST_F(SaveManagerTest, BattleAndMatchFlowServicesReachTheLiveManager) {
    SaveManager& sm = Boot();
    sm.skillList.minePunch = true;
    // Battle code reaches the manager through the engine it is given. The flag was set in memory a
    // moment ago, so the answer comes from the live object and not from the file.
    EXPECT_TRUE(battle::MatchContext::SavedSkills(*engine_).minePunch);
    EXPECT_FALSE(battle::MatchContext::SavedSkills(*engine_).densePlasma);

    battle::MatchContext::AddYellowCrystal(*engine_);
    EXPECT_EQ(progress::SaveLinks::YellowCrystalsOnRound(*engine_), 1);
    EXPECT_EQ(OnDisk().yellowCrystalsCount, 1);

    progress::SaveLinks::UnlockPlanet(*engine_, 3);
    // Unlocking a planet twice leaves one entry, so callers need not ask first whether it is
    // owned.
    progress::SaveLinks::UnlockPlanet(*engine_, 3);
    EXPECT_EQ(progress::SaveLinks::AvailablePlanets(*engine_), (std::vector<int>{1, 3}));

    // The first number arrives as CrystalsCount and the fourth value as skinId, as the checks
    // below show.
    progress::SaveLinks::SetLocalResult(*engine_, {2, 1, true, 3, "YOU WIN", ""});
    EXPECT_EQ(SaveManager::RestartValue->resultTitle, "YOU WIN");
    EXPECT_EQ(SaveManager::RestartValue->CrystalsCount, 2);
    EXPECT_EQ(SaveManager::RestartValue->skinId, 3);
    progress::SaveLinks::ResetRound(*engine_);
    EXPECT_EQ(sm.yellowCrystalsOnRound, 0);
    EXPECT_EQ(SaveManager::RestartValue->CrystalsCount, 0);

    // An engine with no manager answers as a fresh install.
    engine_.reset();
    platform::EngineConfig cfg;
    cfg.resourceDir = SPINSHOT_RESOURCE_DIR;
    cfg.dataDir = dir_.string();
    engine_ = std::make_unique<platform::Engine>(cfg);
    // The folder still holds the save written above, but with no manager nobody loads it: the
    // answer is the starting planet and, below, no skills.
    EXPECT_EQ(progress::SaveLinks::AvailablePlanets(*engine_), std::vector<int>{1});
    EXPECT_FALSE(battle::MatchContext::SavedSkills(*engine_).minePunch);
}

TEST_F(SaveManagerTest, MissingSettingsKeysReadAsTheirDefaults) {
    namespace keys = progress::settings;
    platform::EngineConfig cfg;
    cfg.dataDir = dir_.string();
    engine_ = std::make_unique<platform::Engine>(cfg);
    // Pairs of a key and the value it must read as while nothing is stored; the defaults are 1
    // except for the carousel's 0.
    const std::pair<keys::IntKey, int> absent[] = {{keys::kPlanetId, 1},         {keys::kPlanetId2, 1},
                                                   {keys::kPlanetId3, 1},        {keys::kPlanetId4, 1},
                                                   {keys::kPlanetsUnlocked1, 1}, {keys::kPlanetId1, 1},
                                                   {keys::kPlanetCarousel, 0},   {keys::kSkin, 1},
                                                   {keys::kSkinScreenActive, 1}};
    for (auto& [key, want] : absent) EXPECT_EQ(keys::Get(key), want) << key.name;
    // The nickname has no default: an absent one is an empty optional, which the check further
    // down keeps apart from a stored empty name.
    EXPECT_FALSE(keys::Get(keys::kNickName).has_value());

    // "planetId" and "PlanetId" are different keys.
    keys::Set(keys::kPlanetCarousel, 4);
    EXPECT_EQ(platform::Settings().GetInt("planetId"), 4);
    EXPECT_EQ(keys::Get(keys::kPlanetId), 1);
    keys::Set(keys::kNickName, "");
    EXPECT_EQ(keys::Get(keys::kNickName), std::optional<std::string>(""));  // an empty name is a name
    // The first player uses the key without a number, while the third has the number in the name.
    EXPECT_STREQ(keys::PlayerPlanetKey(1).name, "PlanetId");
    EXPECT_STREQ(keys::PlayerPlanetKey(3).name, "PlanetId3");
}

// Two games on one data folder each save on top of what the other wrote: nothing either
// earned or bought is lost, and what only one of them chose is that one's.
TEST(SaveMerge, WhatTwoGamesOnOneFolderEachSavedIsKept) {
    // The state both games started from. The merge needs it to tell what each side changed from
    // what it merely still holds.
    saved::GameSave base;
    base.crystalsCount = 10;
    base.yellowCrystalsCount = 2;
    base.availablePlanetsId = {1};
    base.acquiredSkins = {1};
    base.sockets = 1;
    base.currentCampaign = -1;
    saved::GameSave disk = base;  // the other game won a match and bought and finished things
    disk.crystalsCount = 35;
    disk.availablePlanetsId = {1, 2};
    disk.acquiredSkins = {1, 3};
    disk.completedCampaignLevels = {"L1"};
    disk.acquiredSkills.minePunch = true;
    saved::GameSave mine = base;  // this one spent a crystal, picked one up, chose and bought
    mine.crystalsCount = 9;
    mine.yellowCrystalsCount = 3;
    mine.availablePlanetsId = {1, 4};
    mine.acquiredSkins = {1, 5};
    mine.acquiredSkills.ufoControl = true;
    mine.skillList.ufoControl = true;
    mine.sockets = 2;
    mine.currentCampaign = 1;
    saved::GameSave m = progress::MergeSaves(base, mine, disk);
    // The file's balance plus this game's own change: 35 + (9 - 10) = 34. Taking either side whole
    // would lose the other's winnings or spending.
    EXPECT_EQ(m.crystalsCount, 34);
    EXPECT_EQ(m.yellowCrystalsCount, 3);
    // The file's entries come first in their order, then those only this game added; the shared 1
    // appears once.
    EXPECT_EQ(m.availablePlanetsId, (std::vector<int32_t>{1, 2, 4}));
    EXPECT_EQ(m.acquiredSkins, (std::vector<int32_t>{1, 3, 5}));
    EXPECT_EQ(m.completedCampaignLevels, (std::vector<std::string>{"L1"}));
    EXPECT_TRUE(m.acquiredSkills.minePunch && m.acquiredSkills.ufoControl);
    EXPECT_TRUE(m.skillList.ufoControl);
    // The other game left the sockets at 1, so this game's change to 2 stands.
    EXPECT_EQ(m.sockets, 2);
    EXPECT_EQ(m.currentCampaign, 1);
    // Nothing changed here: the file's choices stay; both spending never goes below nothing.
    disk.sockets = 3;
    disk.crystalsCount = 2;
    saved::GameSave spent = base;
    spent.crystalsCount = 0;
    m = progress::MergeSaves(base, spent, disk);
    EXPECT_EQ(m.sockets, 3);
    // 2 + (0 - 10) would be -8, so the balance stops at 0.
    EXPECT_EQ(m.crystalsCount, 0);

    saved::StatSave sb, sm, sd;
    sb.gamesPlayed = 3;
    sm = sd = sb;
    sm.gamesPlayed = 4;
    sd.gamesPlayed = 5;
    sd.firstGameCompleted = true;
    saved::StatSave st = progress::MergeStats(sb, sm, sd);
    // Counters merge by difference as well: 5 + (4 - 3) = 6, so the games played on both sides
    // count.
    EXPECT_EQ(st.gamesPlayed, 6);
    // A flag that one side alone has set stays set.
    EXPECT_TRUE(st.firstGameCompleted);
}
