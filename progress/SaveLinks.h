// What the match flow and the catalogue need from the saved progress and the statistics.
// The save and statistics managers set these hooks when they exist; until then every unset
// hook does nothing and answers as a fresh install would (planet 1 unlocked, nothing
// earned). Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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

struct SaveLinks {
    // --- saved progress ---
    /// Adds to the saved balance, sets the match's earned count to n and saves.
    static inline std::function<void(int n)> addAndSaveCrystals;
    static inline std::function<void()> saveProgress;
    /// The unlocked planet ids in unlock order. Unset: {1}.
    static inline std::function<std::vector<int>()> availablePlanets;
    /// Appends a planet id to the unlocked planets (not saved by itself).
    static inline std::function<void(int id)> unlockPlanet;
    /// Yellow crystals picked up in this match. Unset: 0.
    static inline std::function<int()> yellowCrystalsOnRound;
    /// A match starts: the round's yellow crystals and the earned counts return to 0.
    static inline std::function<void()> resetRound;
    static inline std::function<void(StartScreen)> setStartScreen;
    static inline std::function<void(const LocalResultValues&)> setLocalResult;
    /// A campaign level ended: records whether it was won and, for a first win, its rewards.
    static inline std::function<void(bool isWin)> campaignLevelEnded;

    // --- statistics ---
    static inline std::function<void()> firstGameStarted;
    static inline std::function<void()> firstGameCompleted;
    /// Counts a finished local match and saves the statistics.
    static inline std::function<void(const LocalGameCount&)> countLocalGame;
    /// The planet chosen for a match, by its catalogue name.
    static inline std::function<void(const std::string&)> shieldSelectedOnline;

    // --- calls with the defaults above ---
    static void AddAndSaveCrystals(int n);
    static void SaveProgress();
    static std::vector<int> AvailablePlanets();
    static void UnlockPlanet(int id);
    static int YellowCrystalsOnRound();
    static void ResetRound();
    static void SetStartScreen(StartScreen s);
    static void SetLocalResult(const LocalResultValues& v);
    static void CampaignLevelEnded(bool isWin);
    static void FirstGameStarted();
    static void FirstGameCompleted();
    static void CountLocalGame(const LocalGameCount& c);
    static void ShieldSelectedOnline(const std::string& shortDescription);

    /// Clears every hook (tests).
    static void Reset();
};

}  // namespace progress
