// The player's statistics (matches per mode, wins, crystals earned, three firsts), kept in
// "/stat1.ffr" in the data folder, and the analytics events of their milestones. One
// persistent instance (Instance); a copy in a later scene deactivates itself. It loads its file
// when it starts. When the game runs as the online bot nothing is loaded or saved. Main thread.
#pragma once

#include <functional>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/PerEngine.h"
#include "platform/core/Ref.h"
#include "progress/SaveLinks.h"
#include "progress/StatSaveRecord.h"

namespace progress {

/// Whether an engine runs the online bot: the bot installs one that says so. Its own answer: no.
class BotRun {
  public:
    virtual ~BotRun() = default;
    virtual bool IsOnlineBotRun() const { return false; }
};

/// The saved fields are the record's own (StatSave, a base of the manager): what a save writes
/// and a load assigns is that record, so no field is copied by hand. crystalsSpend is saved
/// and loaded but nothing changes it; onlineWins, gamesPlayedWithAI and winAI are increased
/// directly, with no event.
class StatManager : public platform::Component, public saved::StatSave {
  public:
    /// The saved record of "/stat1.ffr".
    using StatSave = saved::StatSave;

    static inline platform::PerEngineRef<StatManager> Instance;
    /// Whether this engine runs the online bot (its BotRun says so), whose games count nothing.
    bool IsOnlineBotRun();

    void Awake() override;
    /// Loads the file; on the first start on this device sets FirstTimeConnected.
    void Start() override;

    /// DataDir() + "/stat1.ffr".
    static std::string FilePath();

    // --- properties: each read returns its field; the setters report to analytics ---
    bool FirstTimeConnected() const { return firstTimeConnected; }
    /// "FirstLaunch" when it was false; stores v; saves.
    void FirstTimeConnected(bool v);
    bool FirstGameStarted() const { return firstGameStarted; }
    /// "FirstGameStarted" when it was false; stores v; saves.
    void FirstGameStarted(bool v);
    bool FirstGameCompleted() const { return firstGameCompleted; }
    /// "FirstGameCompleted" when it was false; stores v; saves (every time).
    void FirstGameCompleted(bool v);
    int GamesPlayed() const { return gamesPlayed; }
    /// Stores v; at 10 "10games", at 50 "50games", with the other counters as they are now.
    void GamesPlayed(int v);
    int GamesPlayedOnline() const { return gamesPlayedOnline; }
    /// "Online <v>" at 10, 20, 30, 40, 50, 100, 200; stores v.
    void GamesPlayedOnline(int v);
    int GamesPlayedOffline() const { return gamesPlayedOffline; }
    /// "Offline <v>" at the same thresholds; stores v.
    void GamesPlayedOffline(int v);
    int CrystalsAcquired() const { return crystalsAcquired; }
    /// "Crystals <v>" when v is exactly 10, 100, 200, 500, 1000, 2000 or 5000; stores v.
    void CrystalsAcquired(int v);

    /// "cmpLev_" + the level id.
    void CampaignLevelPlayed(const std::string& cName);
    /// "onl_" + the planet's short description.
    void ShieldSelectedOnline(const std::string& sName);
    /// "off_" + the planet's short description.
    void ShieldSelectedOffline(const std::string& sName);

    // --- the counts of a finished match, in the order their events depend on ---
    /// A local match: GamesPlayed +1; CrystalsAcquired + crystals; against the computer
    /// gamesPlayedWithAI +1; GamesPlayedOffline +1; computer beaten: winAI +1; saves.
    void CountLocalGame(int crystals, bool againstComputer, bool computerBeaten);
    /// An online match: GamesPlayed +1; GamesPlayedOnline +1; won: onlineWins +1 and
    /// CrystalsAcquired +25, else CrystalsAcquired +1; saves.
    void CountOnlineGame(bool won);

    /// Reads the file (not as the online bot). An unreadable file assigns nothing: it is moved
    /// aside as "stat1.ffr.unreadable-N" and reported once on standard error.
    void LoadProgress();
    /// Writes the file atomically (not as the online bot), merged with what another game on
    /// the same data folder saved meanwhile (MergeStats); false when nothing was written.
    bool SaveProgress();

    /// The saved fields as a record, and back (every saved field assigned).
    const StatSave& ToStatSave() const { return *this; }
    void Apply(const StatSave& s) { static_cast<StatSave&>(*this) = s; }

  private:
    StatSave base_;  // the file's content as this game last read or wrote it
    // The engine's statistics while this is the instance.
    struct Links final : Statistics {
        explicit Links(StatManager& m) : stats(m) {}
        void FirstGameStarted() override { stats.FirstGameStarted(true); }
        void FirstGameCompleted() override { stats.FirstGameCompleted(true); }
        void CountLocalGame(const LocalGameCount& c) override {
            stats.CountLocalGame(c.crystalsAcquired, c.againstComputer, c.computerBeaten);
        }
        void ShieldSelectedOnline(const std::string& name) override { stats.ShieldSelectedOnline(name); }
        StatManager& stats;
    };
    Links links_{*this};
};

}  // namespace progress
