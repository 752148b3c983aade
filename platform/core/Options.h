// Command-line options of the spinshot runner.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct Options {
    bool headless = false;
    /// Set by the game itself when it opens a window (never by a flag): only then does it seek
    /// the room service without an online option. In-process tests and headless local runs
    /// stay off the network.
    bool windowed = false;
    bool help = false;
    bool verbose = false;
    bool autoplay = false;
    bool novice = false;  // player 1 of the match against the computer plays like a new human
    bool exitAfterMatch = false;
    std::string scene;  // empty: the game's first scene
    std::optional<double> maxSeconds;
    std::uint64_t seed = 0;  // 0: seeded from the clock
    bool seedGiven = false;
    std::string dataDir;
    std::string screenshot;
    double screenshotAt = 0;
    bool screenshotAtGiven = false;
    std::string inputScript;
    std::string recordScript;
    int width = 540, height = 960;
    // Campaign levels.
    bool listLevels = false;
    std::string level;      // --level ID: the campaign level "FightTraining" plays
    std::string levelFile;  // --level-file PATH: a level file it plays instead
    // Online play.
    std::string server;      // --server HOST:PORT: the room service to use as the region
    bool host = false;       // --host: host a room at once and print "room-code CODE"
    std::string join;        // --join CODE: join that room at once
    bool search = false;     // --search: start the search at once
    bool onlineBot = false;  // --online-bot: run as the online bot
    int lives = 0;           // --lives N: lives per planet in online matches (0: the planet's own)
    /// Any online option: headless runs are then paced in real time.
    bool Online() const { return !server.empty() || host || !join.empty() || search || onlineBot; }
    std::string netSim;  // --net-sim LATENCY_MS[,JITTER_MS[,LOSS]]: a bad network for online play
    /// --rematch S: after an online match, press the rematch button S seconds after the
    /// result shows (once; negative: never).
    double rematchDelay = -1;
    double slowLoad = 0;  // --slow-load S: this peer loads "Fight" S seconds late (a slow device)
};

class Engine;

/// The options of this run (defaults in tests); set once by the runner. While an engine with
/// options of its own is current (SetEngineOptions), its options.
const Options& CurrentOptions();
void SetCurrentOptions(const Options& o);
/// Gives engine options of its own (two peers in one test, one hosting and one joining).
void SetEngineOptions(Engine& engine, const Options& o);

/// Parses argv; on a bad option returns false with a message for the user in error.
bool ParseOptions(const std::vector<std::string>& args, Options& out, std::string& error);
/// The text of --help.
std::string UsageText();

}  // namespace platform
