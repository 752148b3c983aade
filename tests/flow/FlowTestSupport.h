// Shared set-up of the match flow tests: an engine on the game's real resources with every
// game component registered, a fresh data folder, and helpers that run frames until
// something happens.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "menu/RegisterGame.h"
#include "platform/core/Engine.h"
#include "platform/core/Storage.h"

namespace flowtest {

inline std::unique_ptr<platform::Engine> MakeGameEngine(
    std::uint64_t seed = 1, const std::string& resourceDir = SPINSHOT_RESOURCE_DIR) {
    static int n = 0;
    auto dir = std::filesystem::temp_directory_path() /
               ("spinshot-flow-test-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
    std::filesystem::remove_all(dir);
    menu::RegisterGameComponents();
    platform::EngineConfig cfg;
    cfg.dataDir = dir.string();
    cfg.seed = seed;
    cfg.resourceDir = resourceDir;
    auto e = std::make_unique<platform::Engine>(cfg);
    menu::InstallGameServices(*e);
    return e;
}

/// Runs frames until pred() holds or maxSeconds of game time passed; returns pred().
inline bool RunUntil(platform::Engine& e, const std::function<bool()>& pred, double maxSeconds) {
    double end = e.Time() + maxSeconds;
    while (!pred() && e.Time() < end) e.Tick(e.Config().frameStep);
    return pred();
}

inline void Frames(platform::Engine& e, int n) {
    for (int i = 0; i < n; ++i) e.Tick(e.Config().frameStep);
}

}  // namespace flowtest
