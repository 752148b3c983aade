// The statistics: their file across restarts, the analytics milestones and what they carry,
// and the online bot that neither reads nor writes them.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Installed.h"
#include "platform/core/Registry.h"
#include "platform/core/Storage.h"
#include "progress/RecordFields.h"
#include "progress/RecordMapping.h"
#include "progress/RegisterSave.h"
#include "progress/StatManager.h"
#include "tests/support/SampleRecords.h"

using progress::StatManager;
namespace fs = std::filesystem;
namespace saved = progress::saved;

namespace {

// One analytics event as read back from the log. The parameters are a vector of pairs, not a map,
// so comparing two lists also checks their order.
struct Event {
    std::string name;
    std::vector<std::pair<std::string, long long>> params;
};

class StatManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and test name keep test processes running side by side out of each
        // other's files. The folder is only cleared here, so a test that plants a file before Boot
        // must create it first.
        dir_ = fs::temp_directory_path() /
               ("spinshot_stat_" + std::to_string(::getpid()) + "_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        progress::RegisterSaveComponents(platform::ComponentRegistry::Get());
    }
    void TearDown() override {
        // The engine goes before its folder, so nothing it might write while shutting down can
        // bring the folder back after the delete.
        engine_.reset();
        fs::remove_all(dir_);
    }

    /// A fresh run of the game on the test's data folder, with the statistics started.
    StatManager& Boot() {
        // Without this reset, the assignment below would build the new engine while the old one
        // was still alive. Treat a reference from an earlier Boot as dead from here on; tests that
        // compare runs keep a ToStatSave copy instead.
        engine_.reset();
        platform::EngineConfig cfg;
        cfg.resourceDir = SPINSHOT_RESOURCE_DIR;
        cfg.dataDir = dir_.string();
        engine_ = std::make_unique<platform::Engine>(cfg);
        if (onlineBot_) platform::StandIn<progress::BotRun>(*engine_, std::make_shared<OnlineBot>());
        engine_->Instantiate("Persistent/StatManager");
        // Start-up work happens within these two fixed-length frames: callers expect the first
        // event and the statistics file as soon as Boot returns.
        for (int i = 0; i < 2; ++i) engine_->Tick(engine_->Config().frameStep);
        StatManager* sm = StatManager::Instance.get();
        EXPECT_NE(sm, nullptr);
        return *sm;
    }
    /// The next Boot runs as the online bot.
    bool onlineBot_ = false;
    struct OnlineBot final : progress::BotRun {
        bool IsOnlineBotRun() const override { return true; }
    };

    std::string StatPath() const { return (dir_ / "stat1.ffr").string(); }

    /// The analytics events sent since the last call, in order.
    std::vector<Event> TakeEvents() {
        std::vector<Event> out;
        // The log is read from the top on every call and the first seen_ lines are skipped, so it
        // must only grow during a test. If there is no log yet, the loop ends at once and the
        // result is empty.
        std::ifstream f(platform::Analytics::File());
        std::string line;
        for (std::size_t i = 0; std::getline(f, line); ++i) {
            if (i < seen_) continue;
            // The ordered variant keeps the parameters in the order they were written. A malformed
            // line, a missing key or a value that is not a number throws and fails the test.
            auto j = nlohmann::ordered_json::parse(line);
            Event e{j.at("event").get<std::string>(), {}};
            for (auto& [k, v] : j.at("params").items()) e.params.emplace_back(k, v.get<long long>());
            out.push_back(std::move(e));
        }
        seen_ += out.size();
        return out;
    }
    std::vector<std::string> TakeEventNames() {
        std::vector<std::string> names;
        for (auto& e : TakeEvents()) names.push_back(e.name);
        return names;
    }

    fs::path dir_;
    std::unique_ptr<platform::Engine> engine_;
    // Number of log lines already handed out. It carries on across Boot, so events from an earlier
    // run are not reported again.
    std::size_t seen_ = 0;
};

using Names = std::vector<std::string>;

}  // namespace

TEST_F(StatManagerTest, FirstStartSendsFirstLaunchOnceAndCountsSurviveRestarts) {
    StatManager& first = Boot();
    EXPECT_EQ(TakeEventNames(), Names{"FirstLaunch"});
    ASSERT_TRUE(fs::exists(StatPath()));
    // An online win is worth 25 crystals and the local game adds the 12 passed in, which gives the
    // 37 expected after the restart.
    first.CountOnlineGame(true);
    first.CountLocalGame(12, true, true);
    first.crystalsSpend = 3;
    first.SaveProgress();
    const StatManager::StatSave before = first.ToStatSave();
    // Drops what the first run sent, so the check after the restart sees the second run's events
    // alone.
    TakeEvents();

    StatManager& second = Boot();
    EXPECT_TRUE(TakeEventNames().empty());
    EXPECT_EQ(second.ToStatSave(), before);
    EXPECT_EQ(second.gamesPlayed, 2);
    EXPECT_EQ(second.onlineWins, 1);
    EXPECT_EQ(second.crystalsAcquired, 37);
    EXPECT_EQ(second.winAI, 1);
    EXPECT_EQ(second.crystalsSpend, 3);
}

// Each saved count or flag alone, changed in the live manager, is what a later run finds: a
// field that the save, the merge with the file or the load leaves out fails here by name. The
// first start sets its own flag, so that one cannot change.
TEST_F(StatManagerTest, EachSavedFieldChangedAloneSurvivesASaveAndARestart) {
    const int fields = samples::FieldCount(saved::StatSave{});
    std::vector<std::string> setAtStart;
    for (int k = 0; k < fields; ++k) {
        engine_.reset();
        // Wiping the folder makes each round a first start, so one field's change cannot leak into
        // the next.
        fs::remove_all(dir_);
        StatManager& first = Boot();
        const saved::StatSave start = first.ToStatSave();
        samples::NudgeField nudge{k};
        // The cast reaches the saved part of the live manager by reference, so the change lands in
        // the manager itself and not in a copy.
        saved::Fields(nudge, static_cast<saved::StatSave&>(first));
        SCOPED_TRACE(nudge.name);
        const saved::StatSave changed = first.ToStatSave();
        // A field that the nudge leaves as it was proves nothing about saving, so its name is
        // noted and checked after the loop.
        if (changed == start) {
            setAtStart.push_back(nudge.name);
            continue;
        }
        ASSERT_TRUE(first.SaveProgress());
        EXPECT_EQ(Boot().ToStatSave(), changed);
    }
    // Guards the skip above: any other field that stopped changing would turn up in this list
    // instead of passing untested.
    EXPECT_EQ(setAtStart, std::vector<std::string>{"firstTimeConnected"});
}

TEST_F(StatManagerTest, GameMilestonesFireOnceEachAtTheirExactCount) {
    StatManager& sm = Boot();
    TakeEvents();
    // The overload with an argument sets the count and sends the event for that value. Running to
    // 210 also covers the values that must stay silent, such as 60 or 150.
    for (int v = 1; v <= 210; ++v) sm.GamesPlayedOnline(v);
    EXPECT_EQ(TakeEventNames(), (Names{"Online 10", "Online 20", "Online 30", "Online 40", "Online 50",
                                       "Online 100", "Online 200"}));
    for (int v = 1; v <= 210; ++v) sm.GamesPlayedOffline(v);
    EXPECT_EQ(TakeEventNames(), (Names{"Offline 10", "Offline 20", "Offline 30", "Offline 40", "Offline 50",
                                       "Offline 100", "Offline 200"}));
    EXPECT_EQ(sm.GamesPlayedOnline(), 210);
    EXPECT_EQ(sm.GamesPlayedOffline(), 210);
}

TEST_F(StatManagerTest, CrystalMilestonesFireOnlyWhenTheCountLandsOnThem) {
    StatManager& sm = Boot();
    TakeEvents();
    // One step past the last milestone, to show that 5001 sends nothing more.
    for (int v = 1; v <= 5001; ++v) sm.CrystalsAcquired(v);
    EXPECT_EQ(TakeEventNames(), (Names{"Crystals 10", "Crystals 100", "Crystals 200", "Crystals 500",
                                       "Crystals 1000", "Crystals 2000", "Crystals 5000"}));
    // Jumps over a threshold send nothing for it.
    sm.crystalsAcquired = 90;
    // The win adds 25, so the count passes 100 without ever being equal to it.
    sm.CountOnlineGame(true);  // 90 -> 115
    EXPECT_EQ(sm.crystalsAcquired, 115);
    sm.crystalsAcquired = 195;
    sm.CountLocalGame(7, true, true);  // 195 -> 202
    Names names = TakeEventNames();
    // Only names that begin with "Crystals" matter here; the two matches may send other events.
    for (auto& n : names) EXPECT_EQ(n.rfind("Crystals", 0), std::string::npos) << n;
}

TEST_F(StatManagerTest, TenAndFiftyGamesCarryTheCountsFromBeforeTheMatch) {
    StatManager& sm = Boot();
    TakeEvents();
    // 3 online and 6 offline games make 9, so the next match is the 10th. The six reported counts
    // all differ, so a swapped parameter would show, and none of them reaches a milestone of its
    // own during the match.
    sm.gamesPlayed = 9;
    sm.gamesPlayedOnline = 3;
    sm.onlineWins = 2;
    sm.gamesPlayedOffline = 6;
    sm.gamesPlayedWithAI = 4;
    sm.winAI = 1;
    sm.crystalsAcquired = 40;

    sm.CountLocalGame(7, true, true);  // the 10th match, won against the computer
    std::vector<Event> events = TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "10games");
    // The event holds the counts before this match is added: 6 offline games here, while the
    // manager shows 7 afterwards.
    const std::vector<std::pair<std::string, long long>> want = {
        {"gamesOnline", 3}, {"onlineWins", 2}, {"gamesOffline", 6},
        {"gamesAI", 4},     {"winAI", 1},      {"crystalsAcquired", 40}};
    EXPECT_EQ(events[0].params, want);
    EXPECT_EQ(sm.gamesPlayedOffline, 7);
    EXPECT_EQ(sm.gamesPlayedWithAI, 5);
    EXPECT_EQ(sm.winAI, 2);
    EXPECT_EQ(sm.crystalsAcquired, 47);

    sm.CountLocalGame(1, false, false);  // the 11th sends nothing
    EXPECT_TRUE(TakeEvents().empty());

    // Setting the total alone is enough to trigger the event; the other counts stay where the 11th
    // match left them, at 8 offline games and 48 crystals.
    sm.gamesPlayed = 49;
    sm.CountOnlineGame(false);  // the 50th, lost online
    events = TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "50games");
    const std::vector<std::pair<std::string, long long>> want50 = {
        {"gamesOnline", 3}, {"onlineWins", 2}, {"gamesOffline", 8},
        {"gamesAI", 5},     {"winAI", 2},      {"crystalsAcquired", 48}};
    EXPECT_EQ(events[0].params, want50);
    EXPECT_EQ(sm.gamesPlayedOnline, 4);
    EXPECT_EQ(sm.onlineWins, 2);
    // A lost online match still earns one crystal, 48 to 49.
    EXPECT_EQ(sm.crystalsAcquired, 49);

    // Everything was saved with the match.
    saved::StatSave onDisk;
    // Read straight from disk with no SaveProgress call in this test, so the match itself must
    // have written the file.
    saved::loadRecordFile(StatPath(), onDisk);
    EXPECT_EQ(onDisk, sm.ToStatSave());
}

TEST_F(StatManagerTest, FirstsSendTheirEventOnlyOnceButSaveEveryTime) {
    StatManager& sm = Boot();
    TakeEvents();
    sm.FirstGameStarted(true);
    sm.FirstGameCompleted(true);
    EXPECT_EQ(TakeEventNames(), (Names{"FirstGameStarted", "FirstGameCompleted"}));

    // With the file gone, its return after the repeated call can only come from a new save.
    fs::remove(StatPath());
    sm.FirstGameCompleted(true);
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_TRUE(fs::exists(StatPath()));

    sm.CampaignLevelPlayed("lev03");
    sm.ShieldSelectedOnline("Mars");
    sm.ShieldSelectedOffline("Venus");
    std::vector<Event> events = TakeEvents();
    ASSERT_EQ(events.size(), 3u);
    // The event name is a fixed prefix followed by the argument, unchanged.
    EXPECT_EQ(events[0].name, "cmpLev_lev03");
    EXPECT_EQ(events[1].name, "onl_Mars");
    EXPECT_EQ(events[2].name, "off_Venus");
    for (auto& e : events) EXPECT_TRUE(e.params.empty());
}

TEST_F(StatManagerTest, TheOnlineBotNeitherReadsNorWritesTheFile) {
    // No file: the bot creates none.
    onlineBot_ = true;
    StatManager& bot = Boot();
    bot.CountOnlineGame(true);
    EXPECT_FALSE(fs::exists(StatPath()));

    // The player's file is neither read nor changed by the bot.
    saved::StatSave player;
    player.firstTimeConnected = true;
    player.gamesPlayed = 5;
    fs::create_directories(dir_);
    saved::saveRecordFile(StatPath(), player);
    // The time stamp catches a rewrite with identical contents, which comparing the records would
    // miss.
    const auto stamp = fs::last_write_time(StatPath());
    StatManager& bot2 = Boot();
    EXPECT_EQ(bot2.gamesPlayed, 0);
    bot2.CountLocalGame(1, false, false);
    // For the bot, SaveProgress reports false, and the checks below confirm that the file was left
    // alone.
    EXPECT_FALSE(bot2.SaveProgress());
    saved::StatSave onDisk;
    saved::loadRecordFile(StatPath(), onDisk);
    EXPECT_EQ(onDisk, player);
    EXPECT_EQ(fs::last_write_time(StatPath()), stamp);

    // The same data folder as the player's game.
    onlineBot_ = false;
    EXPECT_EQ(Boot().gamesPlayed, 5);
}

TEST_F(StatManagerTest, NegativeCountsAreCorrectedOnceAndTheFileIsKept) {
    saved::StatSave bad;
    // Marks the file as coming from an earlier run, so this start is not a first launch.
    bad.firstTimeConnected = true;
    bad.gamesPlayed = 12;
    bad.crystalsAcquired = -5;
    bad.winAI = -1;
    fs::create_directories(dir_);
    saved::saveRecordFile(StatPath(), bad);
    ::testing::internal::CaptureStderr();
    StatManager& sm = Boot();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(sm.gamesPlayed, 12);
    EXPECT_EQ(sm.crystalsAcquired, 0);
    EXPECT_EQ(sm.winAI, 0);
    // Both corrections are expected in one message, in this order, with the old and new value of
    // each field.
    EXPECT_NE(err.find("crystalsAcquired -5 -> 0; winAI -1 -> 0"), std::string::npos) << err;
    // The file with the negative values stays available under this suffix, beside the one in use.
    EXPECT_TRUE(fs::exists(StatPath() + ".out-of-range-1"));
}

TEST_F(StatManagerTest, CorruptStatisticsAreMovedAsideAndStartAgainFromZero) {
    fs::create_directories(dir_);
    // The explicit length is needed because the data starts with a zero byte; without it the
    // string would be empty.
    const std::string junk("\x00\x01\x00\x00\x00\xff\xff\xff\xff\x7f", 10);  // a header cut short
    std::ofstream(StatPath(), std::ios::binary) << junk;
    // Taken before Boot, which moves the file away. The same size under the new name shows that
    // nothing was cut off.
    const auto size = fs::file_size(StatPath());

    ::testing::internal::CaptureStderr();
    StatManager& sm = Boot();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("stat1.ffr"), std::string::npos) << err;
    EXPECT_EQ(sm.gamesPlayed, 0);
    ASSERT_TRUE(fs::exists(StatPath() + ".unreadable-1"));
    EXPECT_EQ(fs::file_size(StatPath() + ".unreadable-1"), size);
    // Starting from zero is a first launch, written to a fresh file.
    EXPECT_EQ(TakeEventNames(), Names{"FirstLaunch"});
    saved::StatSave onDisk;
    saved::loadRecordFile(StatPath(), onDisk);
    // The flag on disk shows that the restart from zero was saved, so the following run would not
    // count as a first launch.
    EXPECT_TRUE(onDisk.firstTimeConnected);
}
