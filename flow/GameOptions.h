// The game's own options of a run (the command line's --autoplay, --level, --host ...), one
// set per engine: two games in one test each have theirs. The command line sets them
// (flow/CommandLine.h); an engine nobody set them for plays with the defaults.
#pragma once

#include <string>

namespace platform {
class Engine;
}

namespace flow {

struct GameOptions {
    /// Set by the game itself when it opens a window (never by a flag): only then does it seek
    /// the room service without an online option. In-process tests, benchmarks and headless
    /// local runs stay off the network.
    bool windowed = false;
    bool autoplay = false;  // the computer aims and fires for the players of a local match
    bool novice = false;    // player 1 of the match against the computer plays like a new human
    bool exitAfterMatch = false;
    // Campaign levels.
    std::string level;      // --level ID: the campaign level "FightTraining" plays
    std::string levelFile;  // --level-file PATH: a level file it plays instead
    // Online play.
    std::string server;      // --server HOST:PORT: the room service to use as the region
    bool host = false;       // --host: host a room at once and print "room-code CODE"
    std::string join;        // --join CODE: join that room at once
    bool search = false;     // --search: start the search at once
    bool onlineBot = false;  // --online-bot: run as the online bot
    int lives = 0;           // --lives N: lives per planet in online matches (0: the planet's own)
    /// --rematch S: after an online match, press the rematch button S seconds after the
    /// result shows (once; negative: never).
    double rematchDelay = -1;
    double slowLoad = 0;  // --slow-load S: this peer loads "Fight" S seconds late (a slow device)

    /// Any online option: the run meets the room service even without a window.
    bool Online() const { return !server.empty() || host || !join.empty() || search || onlineBot; }

    /// engine's options (the defaults when none were set).
    static const GameOptions& Of(const platform::Engine& engine);
    /// The current engine's.
    static const GameOptions& Current();
    static void Set(platform::Engine& engine, GameOptions options);
};

}  // namespace flow
