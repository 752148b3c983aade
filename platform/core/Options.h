// The runner's options: how a run of the engine is driven (window or headless, time limit,
// screenshot, input script). The game's command line fills them (flow/CommandLine.h), with
// the game's own options beside them; what the engine itself needs (seed, data folder,
// verbosity, simulated network) goes on into its EngineConfig.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

struct Options {
    bool headless = false;
    /// Headless runs are paced in real time (an online run: the other peer and the room
    /// service keep the wall clock's time).
    bool realTime = false;
    bool verbose = false;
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
    /// The size came from the command line (kept as given); else the first window fits the
    /// display it opens on.
    bool sizeGiven = false;
    /// Full screen for this run and stored: 1 --fullscreen, 0 --windowed, -1 as stored.
    int fullscreen = -1;
    std::string netSim;  // LATENCY_MS[,JITTER_MS[,LOSS]]: a bad network for online play
};

}  // namespace platform
