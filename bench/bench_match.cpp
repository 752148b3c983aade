// Whole local matches played by the computer, headless, exactly as
// `spinshot --headless --scene S --autoplay --seed N --exit-after-match` runs
// them (same window loop, same interface layout each frame). The figure is
// game seconds per wall second over seeds 1 to 5; run it on one core
// (`taskset -c 2 build/bench_match`). In the same run each match's processor time is set
// against that of Box2D's own world steps inside it ("match_per_box2d": 1 would be a match
// that costs nothing beyond Box2D); every 8th step is timed, which keeps the clock's own cost
// out of the match.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "flow/GameOptions.h"
#include "menu/RegisterGame.h"
#include "platform/app/Demo.h"
#include "platform/app/GameWindow.h"
#include "platform/core/Engine.h"
#include "platform/core/Options.h"
#include "platform/core/Registry.h"
#include "platform/core/Storage.h"

namespace {

using namespace platform;

// The match prints its match-result line; keep it out of the benchmark's table.
struct QuietStdout {
    int saved = -1;
    QuietStdout() {
        std::fflush(stdout);
        saved = dup(1);
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            close(null);
        }
    }
    ~QuietStdout() {
        std::fflush(stdout);
        if (saved >= 0) {
            dup2(saved, 1);
            close(saved);
        }
    }
};

// Plays one match to its end; returns the game seconds it lasted.
struct Played {
    double gameSeconds = 0, box2dSeconds = 0;
    std::uint64_t steps = 0;
};

Played PlayMatch(const std::string& scene, std::uint64_t seed, const std::string& dataDir) {
    Options opt;
    opt.headless = true;
    flow::GameOptions game;
    game.autoplay = true;
    game.exitAfterMatch = true;
    opt.scene = scene;
    opt.seed = seed;
    opt.seedGiven = true;
    opt.dataDir = dataDir;
    opt.maxSeconds = 900;
    std::filesystem::remove_all(dataDir);
    std::filesystem::create_directories(dataDir);
    RegisterDemoComponents(ComponentRegistry::Get());
    menu::RegisterGameComponents();
    EngineConfig cfg;
    cfg.headless = true;
    cfg.seed = seed;
    cfg.dataDir = dataDir;
    Engine engine(cfg);
    flow::GameOptions::Set(engine, game);
    menu::InstallGameServices(engine);
    GameWindow window(opt);
    engine.physics().MeasureBox2D(8);
    engine.LoadSceneNow(scene);
    window.Run(engine);
    return {engine.Time(), engine.physics().Box2DSeconds(), static_cast<std::uint64_t>(engine.StepCount())};
}

void BM_WholeMatch(benchmark::State& state, const char* scene) {
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("spinshot-bench-match-" + std::to_string(getpid())))
            .string();
    double gameSeconds = 0, wallSeconds = 0, cpuSeconds = 0, box2dSeconds = 0;
    std::uint64_t steps = 0;
    for (auto _ : state) {
        // SPINSHOT_BENCH_VERBOSE=1 shows the match-result lines.
        std::unique_ptr<QuietStdout> quiet;
        if (!std::getenv("SPINSHOT_BENCH_VERBOSE")) quiet = std::make_unique<QuietStdout>();
        for (std::uint64_t seed = 1; seed <= 5; ++seed) {
            auto start = std::chrono::steady_clock::now();
            const std::clock_t cpuStart = std::clock();
            const Played played = PlayMatch(scene, seed, dir);
            gameSeconds += played.gameSeconds;
            box2dSeconds += played.box2dSeconds;
            steps += played.steps;
            wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            cpuSeconds += static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        }
    }
    std::filesystem::remove_all(dir);
    state.counters["game_s_per_wall_s"] = wallSeconds > 0 ? gameSeconds / wallSeconds : 0;
    // The same per second of processor time: on a machine shared with other programs the
    // wall clock also counts the time the match waited for the processor.
    state.counters["game_s_per_cpu_s"] = cpuSeconds > 0 ? gameSeconds / cpuSeconds : 0;
    state.counters["game_s"] = gameSeconds / static_cast<double>(state.iterations());
    state.counters["match_per_box2d"] = box2dSeconds > 0 ? cpuSeconds / box2dSeconds : 0;
    state.counters["box2d_us_per_step"] = steps > 0 ? box2dSeconds * 1e6 / static_cast<double>(steps) : 0;
}
BENCHMARK_CAPTURE(BM_WholeMatch, Fight2AI, "Fight2AI")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_WholeMatch, Fight2Local, "Fight2Local")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_WholeMatch, Fight4Local, "Fight4Local")->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
