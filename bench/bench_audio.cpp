// Start-up cost of synthesising every sound clip of the game.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/audio/SoundBank.h"

// Times loading the sound folder into a new SoundBank on each pass, so no pass profits from an
// earlier one. DoNotOptimize keeps the result in use, and the first load error marks the benchmark
// as failed.
static void BM_SynthesiseAllSounds(benchmark::State& state) {
    for (auto _ : state) {
        platform::SoundBank bank;
        std::vector<std::string> errors;
        int n = bank.LoadFolder(std::string(SPINSHOT_RESOURCE_DIR) + "/Sounds", errors);
        benchmark::DoNotOptimize(n);
        if (!errors.empty()) state.SkipWithError(errors.front().c_str());
    }
}
BENCHMARK(BM_SynthesiseAllSounds)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
