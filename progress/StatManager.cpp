/*
 * Keeps the running match counters in the inherited record and sends an analytics event when a
 * setter sees a first or a milestone. The game reaches it through links_, installed in Awake,
 * while Start loads the file before anything is counted. The two Count methods run the setters in
 * a fixed order and save once at the end. Saving merges with the file by differences from base_,
 * so base_ and the fields must agree after each load or save.
 */
#include "progress/StatManager.h"

#include <algorithm>
#include <iterator>

#include "platform/core/Installed.h"
#include "platform/core/Object.h"
#include "platform/core/Storage.h"
#include "progress/SaveManager.h"

namespace progress {

namespace {

constexpr int kGameThresholds[] = {10, 20, 30, 40, 50, 100, 200};
constexpr int kCrystalThresholds[] = {10, 100, 200, 500, 1000, 2000, 5000};

// Matches exactly, so a total that jumps from 90 to 115 sends nothing for 100.
template <std::size_t N>
bool IsThreshold(const int (&list)[N], int v) {
    return std::find(std::begin(list), std::end(list), v) != std::end(list);
}

}  // namespace

std::string StatManager::FilePath() { return platform::DataDir() + "/stat1.ffr"; }

void StatManager::Awake() {
    // A duplicate leaves here, before its links_ could be installed in place of the first
    // instance's.
    if (!platform::ClaimInstance(Instance, this)) return;
    object()->DontDestroyOnLoad();
    platform::Install<Statistics>(engine(), static_cast<Statistics*>(&links_), Token());
}

bool StatManager::IsOnlineBotRun() { return platform::Use<BotRun>(engine()).IsOnlineBotRun(); }

void StatManager::Start() {
    LoadProgress();
    // Must follow the load: the saved flag is what keeps "FirstLaunch" from being sent again on
    // later starts.
    if (!firstTimeConnected) FirstTimeConnected(true);
}

void StatManager::FirstTimeConnected(bool v) {
    if (!firstTimeConnected) platform::Analytics::CustomEvent("FirstLaunch");
    firstTimeConnected = v;
    SaveProgress();
}

void StatManager::FirstGameStarted(bool v) {
    if (!firstGameStarted) platform::Analytics::CustomEvent("FirstGameStarted");
    firstGameStarted = v;
    SaveProgress();
}

void StatManager::FirstGameCompleted(bool v) {
    if (!firstGameCompleted) platform::Analytics::CustomEvent("FirstGameCompleted");
    firstGameCompleted = v;
    SaveProgress();
}

void StatManager::GamesPlayed(int v) {
    // Stored without saving; the caller saves once all its counters are updated.
    gamesPlayed = v;
    if (v != 10 && v != 50) return;
    platform::Analytics::CustomEvent(v == 10 ? "10games" : "50games",
                                     {
                                         {"gamesOnline", gamesPlayedOnline},
                                         {"onlineWins", onlineWins},
                                         {"gamesOffline", gamesPlayedOffline},
                                         {"gamesAI", gamesPlayedWithAI},
                                         {"winAI", winAI},
                                         {"crystalsAcquired", crystalsAcquired},
                                     });
}

void StatManager::GamesPlayedOnline(int v) {
    if (IsThreshold(kGameThresholds, v)) platform::Analytics::CustomEvent("Online " + std::to_string(v));
    gamesPlayedOnline = v;
}

void StatManager::GamesPlayedOffline(int v) {
    if (IsThreshold(kGameThresholds, v)) platform::Analytics::CustomEvent("Offline " + std::to_string(v));
    gamesPlayedOffline = v;
}

void StatManager::CrystalsAcquired(int v) {
    if (IsThreshold(kCrystalThresholds, v)) platform::Analytics::CustomEvent("Crystals " + std::to_string(v));
    crystalsAcquired = v;
}

void StatManager::CampaignLevelPlayed(const std::string& cName) {
    platform::Analytics::CustomEvent("cmpLev_" + cName);
}
void StatManager::ShieldSelectedOnline(const std::string& sName) {
    platform::Analytics::CustomEvent("onl_" + sName);
}
void StatManager::ShieldSelectedOffline(const std::string& sName) {
    platform::Analytics::CustomEvent("off_" + sName);
}

void StatManager::CountLocalGame(int crystals, bool againstComputer, bool computerBeaten) {
    // Runs first, so the "10games" event carries the other counters without this match: at the
    // tenth game, online and offline add up to 9.
    GamesPlayed(GamesPlayed() + 1);
    CrystalsAcquired(CrystalsAcquired() + crystals);
    if (againstComputer) ++gamesPlayedWithAI;
    GamesPlayedOffline(GamesPlayedOffline() + 1);
    if (computerBeaten) ++winAI;
    SaveProgress();
}

void StatManager::CountOnlineGame(bool won) {
    GamesPlayed(GamesPlayed() + 1);
    GamesPlayedOnline(GamesPlayedOnline() + 1);
    if (won) {
        ++onlineWins;
        CrystalsAcquired(CrystalsAcquired() + 25);
    } else {
        CrystalsAcquired(CrystalsAcquired() + 1);
    }
    SaveProgress();
}

void StatManager::LoadProgress() {
    if (IsOnlineBotRun()) return;
    StatSave s = ToStatSave();
    if (LoadDataFile(FilePath(), s)) Apply(s);
    // Taken even when no file was read, so the next save counts only what is added from here on.
    base_ = ToStatSave();
}

bool StatManager::SaveProgress() {
    if (IsOnlineBotRun()) return false;
    const StatSave mine = ToStatSave();
    auto written = SaveMergedDataFile(FilePath(), base_, mine, &MergeStats);
    if (!written) return false;
    // Takes over counts another game saved, without sending events. With base 5, mine 6 and 8 on
    // disk, 9 is written; if the field stayed at 6, the next match would merge as 7 - 9 = -2.
    if (*written != mine) Apply(*written);
    return true;
}

}  // namespace progress
