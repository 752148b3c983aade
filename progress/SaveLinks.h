// What the match flow and the catalogue need from the saved progress and the statistics, as
// one interface per owner. SaveManager and StatManager install themselves into their engine
// when they start; until then the interfaces answer as a fresh install would (planet 1
// unlocked, nothing earned) and do nothing. SaveLinks reaches them.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {
class Engine;
}

namespace progress {

/// The menu screen that opens when "Lobby" starts (values of the saved enumeration).
enum class StartScreen : std::int32_t {
    ModeSelectScreen = 0,
    Split2Mode = 1,
    Split4Mode = 2,
    AI2Mode = 3,
    ScreenOnline = 4,
    Campaign = 5,
};

/// What a finished local match leaves for the menu.
struct LocalResultValues {
    int crystalsCount = 0;
    int yellowCrystalsCount = 0;
    bool isLocal = true;
    int skinId = 1;  // the winner's skin; also picks the winner's picture
    /// What the result screen says: "YOU WIN", "YOU LOSE", "PLAYER 2 WINS"; empty keeps its text.
    std::string title;
    /// Under the title: the winner's seat and nickname, or the four-player scoreboard.
    std::string detail;
};

/// The statistics of one finished local match.
struct LocalGameCount {
    int crystalsAcquired = 0;
    bool againstComputer = false;
    bool computerBeaten = false;
};

/// The saved progress (SaveManager).
class SaveData {
  public:
    virtual ~SaveData() = default;
    /// Adds to the saved balance, sets the match's earned count to n and saves.
    virtual void AddAndSaveCrystals(int n) {}
    virtual void SaveProgress() {}
    /// The unlocked planet ids in unlock order.
    virtual std::vector<int> AvailablePlanets() const { return {1}; }
    /// Appends a planet id to the unlocked planets (not saved by itself).
    virtual void UnlockPlanet(int id) {}
    /// Yellow crystals picked up in this match.
    virtual int YellowCrystalsOnRound() const { return 0; }
    /// A match starts: the round's yellow crystals and the earned counts return to 0. Its own
    /// answer clears the menu's values, which outlive every manager.
    virtual void ResetRound();
    /// The menu's values, which outlive every manager: the screen "Lobby" opens on and the
    /// result of the local match that just ended. Its own answers set them.
    virtual void SetStartScreen(StartScreen s);
    virtual void SetLocalResult(const LocalResultValues& v);
};

/// The statistics (StatManager).
class Statistics {
  public:
    virtual ~Statistics() = default;
    virtual void FirstGameStarted() {}
    virtual void FirstGameCompleted() {}
    /// Counts a finished local match and saves the statistics.
    virtual void CountLocalGame(const LocalGameCount& c) {}
    /// The planet chosen for a match, by its catalogue name.
    virtual void ShieldSelectedOnline(const std::string& shortDescription) {}
};

/// The calls, for one engine.
struct SaveLinks {
    static void AddAndSaveCrystals(platform::Engine& e, int n);
    static void SaveProgress(platform::Engine& e);
    static std::vector<int> AvailablePlanets(platform::Engine& e);
    static void UnlockPlanet(platform::Engine& e, int id);
    static int YellowCrystalsOnRound(platform::Engine& e);
    static void ResetRound(platform::Engine& e);
    static void SetStartScreen(platform::Engine& e, StartScreen s);
    static void SetLocalResult(platform::Engine& e, const LocalResultValues& v);
    static void FirstGameStarted(platform::Engine& e);
    static void FirstGameCompleted(platform::Engine& e);
    static void CountLocalGame(platform::Engine& e, const LocalGameCount& c);
    static void ShieldSelectedOnline(platform::Engine& e, const std::string& shortDescription);
};

}  // namespace progress
